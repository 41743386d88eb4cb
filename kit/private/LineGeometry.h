#pragma once

// Where the lines of a text lie from top to bottom, and how far a view of it scrolls: pure arithmetic, for
// the text view's drawing, hit testing and scrolling, and for tests without a display.
//
// Exact at any length and any line height, whole or not (a line 15 units high is 22.5 pixels at 144 dpi). A
// coordinate is a double, which holds a line's top (its number times the height) to far below a unit for
// every line a text can have; a float would be off by a hundred units a hundred million lines down. The line
// at a coordinate is checked against those same products, so that Top and LineAt never disagree however the
// division rounds.

#include <Rect.h>
#include <SupportDefs.h>

namespace kit {

// Lines numbered from 0; empty (first 0, last -1) when there are none.
struct LineRange {
    int64 first;
    int64 last;
    bool operator==(const LineRange&) const = default;
};

struct LineGeometry {
    double origin = 0; // where line 0 starts
    double lineHeight = 1;

    // Line `line` covers [Top(line), Top(line + 1)).
    double Top(int64 line) const { return origin + double(line) * lineHeight; }
    // The line whose span holds `y`; before line 0 and past the last line the count goes on (-1, count...).
    int64 LineAt(double y) const;
    // The lines of a text of `lineCount` that meet [top, end).
    LineRange Meeting(double top, double end, int64 lineCount) const;
    // The furthest a view `visibleHeight` high scrolls down over `lineCount` lines: whole units, so that the
    // last line ends at the view's bottom edge or just above it, never cut.
    double MaxScrollTop(int64 lineCount, double visibleHeight) const;
};

// The lines that meet a rectangle of pixel rows (its bottom row included), for lines `lineHeight` apart from
// 0.
LineRange VisibleLines(BRect rect, float lineHeight, int64 lineCount);

} // namespace kit
