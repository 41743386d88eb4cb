#pragma once

#include "LineBuckets.h"

#include <ScrollBar.h>

class BTextView;

// How strong the mark of a row is where `matched` of its `lines` lines hold a match: 0, the lightest tick,
// where one line does, 1 where every line does, and between them as the square root of the share beyond
// the first, so that a burst stands out of a query that matches a few lines everywhere (an even light band)
// long before its rows are full.
float MarkStrength(int64 matched, int64 lines);

// The marks along the log's vertical scroll bar: a tick at each height where the log holds a match, as
// strong as the share of its lines that do, from the finder's buckets of lines (TFindMarks) as they last
// came. Drawing them only maps the trough's rows to those buckets, over the lines the log shows now: as the
// log grows, each mark stays by its line, as the thumb does by the view.
//
// Threads: the window's thread of the text view, while the bar draws and when marks come.
class TMatchMarker : public kit::ScrollBarMarker {
public:
    // `text` is the view the bar scrolls; it must outlive the marker.
    explicit TMatchMarker(const BTextView* text);

    void SetLines(const TLineBuckets& lines) { fLines = lines; }
    const TLineBuckets& Lines() const { return fLines; }

    void MarkRows(int32 rows, std::vector<kit::ScrollBarMark>* marks) override;

private:
    int64 ShownLines() const;

    const BTextView* fText;
    TLineBuckets fLines;
    std::vector<TLineBuckets::Row> fRows; // kept to draw without asking memory
};
