#pragma once

#include "LineBuckets.h"

#include <ScrollBar.h>

class BTextView;

// The marks along the log's vertical scroll bar: a tick at each height where the log holds a match, from the
// finder's buckets of lines (TFindMarks) as they last came. Drawing them only maps the trough's rows to those
// buckets, over the lines the log shows now: as the log grows, each mark stays by its line, as the thumb does
// by the view.
//
// Threads: the window's thread of the text view, while the bar draws and when marks come.
class TMatchMarker : public kit::ScrollBarMarker {
public:
    // `text` is the view the bar scrolls; it must outlive the marker.
    explicit TMatchMarker(const BTextView* text);

    void SetLines(const TLineBuckets& lines) { fLines = lines; }
    const TLineBuckets& Lines() const { return fLines; }

    void MarkedRows(int32 rows, std::vector<int32>* marked) override;

private:
    int64 ShownLines() const;

    const BTextView* fText;
    TLineBuckets fLines;
};
