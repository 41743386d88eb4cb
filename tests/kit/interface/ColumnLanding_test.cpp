/*
 * Runs a table of matches through LandingColumn and compares the column it returns, or the lack of
 * one, with the expected landing. Each row stands alone: it builds its own view, so rows can be
 * added or reordered freely.
 */
#include "ColumnLanding.h"

#include <gtest/gtest.h>

#include <optional>

using kit::ColumnView;
using kit::LandingColumn;

// A view 40 columns wide. At 96 dpi every column starts on a whole unit; at 144 dpi a glyph 11 pixels wide is
// 22/3 units, and only every third column does.
TEST(ColumnLanding, AMatchLandsWithContextOnAColumnsEdge)
{
    const double kWhole = 7;
    // The .0 matters: 22 / 3 in integers is 7, the same advance as kWhole.
    const double kThirds = 22.0 / 3;
    // Empty means no move, unlike 0, which is a landing at the line's start.
    const std::optional<int64> kStays;
    struct Case {
        const char* why;
        int64 first;
        int64 maxFirst;
        double advance;
        int64 start, end, length;
        std::optional<int64> landing;
    };
    // A match ending at 55 wants 8 more columns, so the view starts at 55 + 8 - 40 = 23, or 24 at
    // 144 dpi, the next multiple of 3. A limit of 61 rounds down to 60, since 63 would pass it.
    const Case cases[] = {
        { "in view with room after it: stays", 0, 1000, kWhole, 10, 15, 100, kStays },
        { "against the right edge: moves for what follows", 0, 1000, kWhole, 35, 40, 100, 8 },
        { "against the right edge at the line's end: stays", 0, 1000, kWhole, 35, 40, 40, kStays },
        { "a little right: comes in with 8 after", 0, 1000, kWhole, 50, 55, 100, 23 },
        { "far right: in the middle", 0, 1000, kWhole, 500, 510, 600, 485 },
        { "a little left: comes in with 8 before", 100, 1000, kWhole, 95, 100, 200, 87 },
        { "far left: in the middle", 500, 1000, kWhole, 100, 110, 600, 85 },
        { "near the line's start: the start", 100, 1000, kWhole, 3, 6, 200, 0 },
        { "longer than the view: its start", 0, 1000, kWhole, 100, 160, 200, 100 },
        { "as wide as the view: its start", 0, 1000, kWhole, 100, 140, 200, 100 },
        { "past the furthest the view goes: the furthest", 0, 60, kWhole, 95, 100, 100, 60 },
        { "a little right at 144 dpi: the next whole edge", 0, 1000, kThirds, 50, 55, 100, 24 },
        { "far right at 144 dpi", 0, 1000, kThirds, 500, 510, 600, 486 },
        { "the furthest at 144 dpi: the whole edge before", 0, 61, kThirds, 95, 100, 100, 60 },
        { "in view at 144 dpi: stays between edges", 1, 1000, kThirds, 10, 15, 100, kStays },
    };
    for (const Case& c : cases) {
        ColumnView view { c.first, 40, c.maxFirst, c.advance };
        EXPECT_EQ(LandingColumn(view, c.start, c.end, c.length), c.landing) << c.why;
    }
}
