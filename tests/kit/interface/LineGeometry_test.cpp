#include "LineGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

using kit::LineGeometry;
using kit::LineRange;
using kit::VisibleLines;

namespace {

// Line heights as the kit meets them: whole units at 96 dpi, a 15-unit line at 144 dpi in pixels, and a
// font's own height before it is rounded to units (22 pixels at 144 dpi).
const double kLineHeights[] = { 13, 15, 22.5, double(14.67f) };
const int64 kHundredMillion = 100'000'000;

} // namespace

TEST(LineGeometry, DrawsOnlyLinesThatMeetTheUpdateRect)
{
    struct Case {
        const char* why;
        float top, bottom;
        int64 lines, first, last;
    };
    const Case cases[] = {
        { "top of the log", 0, 39, 1000, 0, 3 },
        { "straddles a line edge", 995, 1004, 1000, 99, 100 },
        { "runs past the end", 9990, 10100, 1000, 999, 999 },
        { "wholly past the end", 20000, 20100, 1000, 0, -1 },
        { "above the text", -50, -1, 1000, 0, -1 },
        { "starts above the text", -50, 5, 1000, 0, 0 },
        { "one pixel", 10, 10, 1000, 1, 1 },
        { "empty log", 0, 39, 0, 0, -1 },
        { "a million lines, far down", 9999990, 10000009, 1000000, 999999, 999999 },
    };
    for (const Case& c : cases) {
        LineRange range = VisibleLines(BRect(0, c.top, 200, c.bottom), 10, c.lines);
        EXPECT_EQ(range.first, c.first) << c.why;
        EXPECT_EQ(range.last, c.last) << c.why;
    }
}

// A line's top and the line at a coordinate agree to the last unit for every line of a text of a hundred
// million, whatever the height: where a float counts in hundreds, the division may round either way.
TEST(LineGeometry, TopsAndHitsAgreeAtAHundredMillionLines)
{
    const int64 lines[] = { 0, 1, 16'777'217, 99'999'998, kHundredMillion - 1 };
    for (double height : kLineHeights) {
        for (double origin : { 0.0, 3.0 }) {
            LineGeometry geometry { origin, height };
            for (int64 line : lines) {
                double top = geometry.Top(line);
                double end = geometry.Top(line + 1);
                EXPECT_EQ(geometry.LineAt(top), line) << height << " " << line;
                EXPECT_EQ(geometry.LineAt(std::nextafter(end, 0.0)), line) << height << " " << line;
                EXPECT_EQ(geometry.LineAt(end), line + 1) << height << " " << line;
                EXPECT_EQ(geometry.LineAt(std::floor(top + height / 2)), line) << height << " " << line;
                EXPECT_NEAR(end - top, height, 1e-6) << height << " " << line;
            }
            EXPECT_EQ(geometry.LineAt(origin - 0.5), -1);
        }
    }
}

// Scrolled to the end, the newest line is whole at the bottom edge and its bottom row is hit as that line,
// however long the log and whatever the height; the view's top is a whole unit.
TEST(LineGeometry, TheEndShowsTheNewestLineWhole)
{
    for (double height : kLineHeights) {
        for (double visible : { 127.0, 1014.0 }) {
            for (int64 count : { int64(1), int64(5), int64(10'000'000), kHundredMillion }) {
                LineGeometry geometry { 0, height };
                double top = geometry.MaxScrollTop(count, visible);
                SCOPED_TRACE(testing::Message() << height << " units, " << visible << " high, " << count);
                EXPECT_EQ(top, std::floor(top));
                if (geometry.Top(count) <= visible) {
                    EXPECT_EQ(top, 0);
                    continue;
                }
                double lastBottom = geometry.Top(count) - top; // relative to the view's top
                EXPECT_LE(lastBottom, visible);
                EXPECT_GT(lastBottom, visible - 1);
                LineRange shown = geometry.Meeting(top, top + visible, count);
                EXPECT_EQ(shown.last, count - 1);
                EXPECT_EQ(shown.first, geometry.LineAt(top));
                EXPECT_EQ(geometry.LineAt(top + visible - 1), count - 1);
            }
        }
    }
}

TEST(LineGeometry, MeetingCountsOnlyLinesInTheSpan)
{
    struct Case {
        const char* why;
        double top, end;
        int64 count, first, last;
    };
    LineGeometry geometry { 0, 22.5 };
    const Case cases[] = {
        { "the first pixel row of line 1", 22, 23, 10, 0, 1 },
        { "ends where line 2 starts", 0, 45, 10, 0, 1 },
        { "wholly inside one line", 50, 60, 10, 2, 2 },
        { "empty span", 30, 30, 10, 0, -1 },
        { "past the last line", 300, 400, 10, 0, -1 },
        { "a hundred million lines down", 22.5 * 99'999'990, 22.5 * 99'999'990 + 127, kHundredMillion,
            99'999'990, 99'999'995 },
    };
    for (const Case& c : cases) {
        LineRange range = geometry.Meeting(c.top, c.end, c.count);
        EXPECT_EQ(range, (LineRange { c.first, c.last })) << c.why;
    }
}
