#pragma once

// Where a text view's left edge goes, sideways, to show a range found elsewhere (a search's match): pure
// arithmetic in columns, for the text view's scrolling and for tests without a display.

#include <SupportDefs.h>

#include <optional>

namespace kit {

// The view sideways, in columns of its text's line.
struct ColumnView {
    int64 first = 0; // the first column wholly in view now
    int64 columns = 1; // how many columns the view shows whole
    int64 maxFirst = 0; // the furthest column its left edge may go to
    double advance = 1; // a column's width in units: column n starts n * advance units from the line's left
};

// How many columns of the line a landing shows beside the range where the view has room: a few characters
// of what comes after the match, read with it.
inline constexpr int64 kComfortColumns = 8;

// The column the view's left edge lands on to show columns [start, end) of a line `length` long, or none
// when the view shows them already with kComfortColumns of the line beside them (or as many as the view has
// room for, or as the line has). A short way off, the range comes in by its near edge, the columns beside it
// with it; far off (more than a view's width), it lands in the middle. The column chosen starts on a whole
// unit, where the view's scrolling can put its left edge, and then no glyph is cut at that edge: where the
// advance is not whole (at 144 dpi), that is the nearest such column that still shows the range.
std::optional<int64> LandingColumn(const ColumnView& view, int64 start, int64 end, int64 length);

} // namespace kit
