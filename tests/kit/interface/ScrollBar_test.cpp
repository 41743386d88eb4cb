/*
 * Checks the scroll bar at two levels: the free functions that lay out its parts and turn a thumb
 * position back into a value, and the live bar driven by direct mouse calls with no window.
 * Behaviour tests pair a bar with a target view and compare the bar's value with where the target
 * was scrolled. Drawing tests render into a recording target, then lay out the same bounds, range,
 * value and proportion again to know which rectangles to expect. Stack-allocated targets are
 * declared before their bars, so the bar is destroyed first; a separate test covers both orders.
 */
#include "RecordingTarget.h"
#include "ViewAccess.h"

#include <Look.h>
#include <ScrollBar.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Rectangle edges are inclusive, so the pixel count is one more than the difference: a trough from
// 14 to 99 is 85 high by Height() but covers 86 pixels.
float Length(BRect rect, orientation direction)
{
    return (direction == B_VERTICAL ? rect.Height() : rect.Width()) + 1;
}

float Start(BRect rect, orientation direction)
{
    return direction == B_VERTICAL ? rect.top : rect.left;
}

} // namespace

TEST(ScrollBar, DefaultResizingModesFollowTheirEdge)
{
    BView target(BRect(0, 0, 100, 100), "t", B_FOLLOW_ALL_SIDES, 0);
    BScrollBar vertical(BRect(101, 0, 114, 100), "v", &target, 0, 100, B_VERTICAL);
    BScrollBar horizontal(BRect(0, 101, 100, 114), "h", &target, 0, 100, B_HORIZONTAL);
    // A bar stretches along its own direction and clings to the edge it sits on, so the mode
    // follows from the orientation alone; the constructor call passes none.
    EXPECT_EQ(vertical.ResizingMode(), uint32(B_FOLLOW_TOP_BOTTOM | B_FOLLOW_RIGHT));
    EXPECT_EQ(horizontal.ResizingMode(), uint32(B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM));
    EXPECT_EQ(target.ScrollBar(B_VERTICAL), &vertical);
    EXPECT_EQ(target.ScrollBar(B_HORIZONTAL), &horizontal);
}

TEST(ScrollBar, ThumbGeometry)
{
    struct Case {
        const char* why;
        orientation direction;
        BRect bounds;
        float min, max, value, proportion;
        float thumbStart, thumbLength; // along the bar; length 0: no thumb
    };
    // A 14-pixel-thick bar 114 pixels long: two 14-pixel arrows and an 86-pixel trough from 14 to 99.
    const BRect tall(0, 0, 13, 113);
    const BRect wide(0, 0, 113, 13);
    // Expected numbers come from the 86-pixel trough. At proportion 0.5 the thumb is 43 long,
    // leaving 43 pixels of travel, so the maximum puts it at 14 + 43 = 57. At 0.25 the length 21.5
    // rounds to 22, travel is 64 and the end is 14 + 64 = 78. The 31-pixel bar has 3 pixels left
    // between its arrows, too few for a thumb.
    const Case cases[] = {
        { "top, half visible", B_VERTICAL, tall, 0, 100, 0, 0.5f, 14, 43 },
        { "bottom, half visible", B_VERTICAL, tall, 0, 100, 100, 0.5f, 57, 43 },
        { "middle", B_VERTICAL, tall, 0, 100, 50, 0.5f, 36, 43 }, // 14 + round(43 * 0.5)
        { "value past the end", B_VERTICAL, tall, 0, 100, 400, 0.5f, 57, 43 },
        { "tiny proportion keeps a grabbable thumb", B_VERTICAL, tall, 0, 1e7f, 0, 1e-6f, 14,
            kit::kMinThumbLength },
        { "nothing to scroll fills the trough", B_VERTICAL, tall, 0, 0, 0, 0.3f, 14, 86 },
        { "negative maximum fills the trough", B_VERTICAL, tall, 0, -200, 0, 0.3f, 14, 86 },
        { "horizontal, quarter", B_HORIZONTAL, wide, 0, 300, 300, 0.25f, 78, 22 },
        { "too short for a thumb", B_VERTICAL, BRect(0, 0, 13, 30), 0, 100, 0, 0.5f, 0, 0 },
    };
    for (const Case& c : cases) {
        kit::ScrollBarParts parts
            = kit::LayoutScrollBar(c.bounds, c.direction, c.min, c.max, c.value, c.proportion);
        // Without a thumb the layout gives an invalid rectangle, whose start and length mean
        // nothing, so the remaining checks are skipped.
        if (c.thumbLength == 0) {
            EXPECT_FALSE(parts.thumb.IsValid()) << c.why;
            continue;
        }
        EXPECT_EQ(Start(parts.thumb, c.direction), c.thumbStart) << c.why;
        EXPECT_EQ(Length(parts.thumb, c.direction), c.thumbLength) << c.why;
        EXPECT_TRUE(parts.trough.Contains(parts.thumb)) << c.why;
    }
}

TEST(ScrollBar, ArrowsAreSquaresAtTheEnds)
{
    // The bounds start at x 317 to show that the parts keep the rectangle's own offset. Of 127
    // rows the arrows take 14 each, which leaves rows 14 to 112 for the trough.
    kit::ScrollBarParts parts = kit::LayoutScrollBar(BRect(317, 0, 330, 126), B_VERTICAL, 0, 674, 0, 0.2f);
    EXPECT_EQ(parts.decrement, BRect(317, 0, 330, 13));
    EXPECT_EQ(parts.increment, BRect(317, 113, 330, 126));
    EXPECT_EQ(parts.trough, BRect(317, 14, 330, 112));
}

TEST(ScrollBar, ThumbPositionMapsBackToItsValue)
{
    const BRect tall(0, 0, 13, 113);
    for (float value : { 0.0f, 25.0f, 50.0f, 100.0f }) {
        kit::ScrollBarParts parts = kit::LayoutScrollBar(tall, B_VERTICAL, 0, 100, value, 0.5f);
        float back = kit::ScrollBarValueAt(parts, B_VERTICAL, 0, 100, parts.thumb.top);
        // The thumb sits on whole pixels, so the way back loses a little: 25 lies 10.75 pixels
        // along, is drawn at 11 and reads back as about 25.6. One pixel is worth 100 / 43, about
        // 2.3.
        EXPECT_NEAR(back, value, 100.0f / 43) << value; // within one pixel of travel
    }
    kit::ScrollBarParts parts = kit::LayoutScrollBar(tall, B_VERTICAL, 0, 100, 0, 0.5f);
    // Positions beyond either end of the travel give the end values and are not extrapolated.
    EXPECT_EQ(kit::ScrollBarValueAt(parts, B_VERTICAL, 0, 100, -50), 0);
    EXPECT_EQ(kit::ScrollBarValueAt(parts, B_VERTICAL, 0, 100, 500), 100);
}

TEST(ScrollBar, ValueStaysInRangeAndScrollsTheTarget)
{
    BView target(BRect(0, 0, 99, 99), "t", B_FOLLOW_NONE, 0);
    BScrollBar bar(BRect(100, 0, 113, 99), "v", &target, 0, 400, B_VERTICAL);
    bar.SetValue(150);
    EXPECT_EQ(target.Bounds().top, 150);
    bar.SetValue(-30);
    EXPECT_EQ(bar.Value(), 0);
    bar.SetValue(9000);
    EXPECT_EQ(bar.Value(), 400);
    EXPECT_EQ(target.Bounds().top, 400);

    bar.SetRange(0, 100); // shrinking under the value pulls the target along
    EXPECT_EQ(bar.Value(), 100);
    EXPECT_EQ(target.Bounds().top, 100);

    float min, max;
    // With a maximum below the minimum there is nothing to scroll: the range reads back unchanged,
    // while the value drops from 100 to the minimum.
    bar.SetRange(0, -126); // kept as given, not clamped
    bar.GetRange(&min, &max);
    EXPECT_EQ(max, -126);
    EXPECT_EQ(bar.Value(), 0);
}

TEST(ScrollBar, ArrowsStepAndTheTroughPages)
{
    BView target(BRect(0, 0, 99, 113), "t", B_FOLLOW_NONE, 0);
    BScrollBar bar(BRect(0, 0, 13, 113), "v", &target, 0, 1000, B_VERTICAL);
    bar.SetProportion(0.1f);
    bar.SetSteps(13, 100);

    // The bar is 114 pixels long, so its arrows cover y 0 to 13 and 100 to 113. Each press is
    // released before the next one, because a held arrow goes on stepping. An arrow moves by the
    // first of the two steps, the trough by the second.
    bar.MouseDown(BPoint(6, 105)); // the down arrow
    bar.MouseUp(BPoint(6, 105));
    EXPECT_EQ(bar.Value(), 13);
    bar.MouseDown(BPoint(6, 5)); // the up arrow
    bar.MouseUp(BPoint(6, 5));
    EXPECT_EQ(bar.Value(), 0);
    bar.MouseDown(BPoint(6, 90)); // the trough below the thumb
    bar.MouseUp(BPoint(6, 90));
    EXPECT_EQ(bar.Value(), 100);
}

TEST(ScrollBar, DraggingTheThumbScrolls)
{
    BView target(BRect(0, 0, 99, 113), "t", B_FOLLOW_NONE, 0);
    BScrollBar bar(BRect(0, 0, 13, 113), "v", &target, 0, 100, B_VERTICAL);
    bar.SetProportion(0.5f); // thumb 43 long, 43 pixels of travel
    // The grab point stays 6 pixels below the thumb's top during the drag. Moving 43 pixels takes
    // the top from 14 to 57, the end of the travel; moving 21 gives 21 / 43 of the range, about
    // 49.
    bar.MouseDown(BPoint(6, 20)); // inside the thumb, 6 below its top
    bar.MouseMoved(BPoint(6, 20 + 43), B_INSIDE_VIEW, nullptr);
    EXPECT_EQ(bar.Value(), 100);
    bar.MouseMoved(BPoint(6, 20 + 21), B_INSIDE_VIEW, nullptr);
    EXPECT_NEAR(bar.Value(), 49, 1);
    bar.MouseUp(BPoint(6, 20 + 21));
    // If the release had not ended the drag, this move back to the starting point would return the
    // value to 0.
    bar.MouseMoved(BPoint(6, 20), B_INSIDE_VIEW, nullptr); // released: no more dragging
    EXPECT_NEAR(bar.Value(), 49, 1);
    EXPECT_EQ(target.Bounds().top, bar.Value());
}

TEST(ScrollBar, DrawsTroughThumbAndArrows)
{
    BView target(BRect(0, 0, 99, 113), "t", B_FOLLOW_NONE, 0);
    BScrollBar bar(BRect(0, 0, 13, 113), "v", &target, 0, 100, B_VERTICAL);
    bar.SetProportion(0.5f);
    RecordingTarget recording;
    kit::ViewAccess::DrawTree(&bar, &recording, bar.Frame());
    EXPECT_EQ(recording.triangles, 2);
    kit::ScrollBarParts parts = kit::LayoutScrollBar(bar.Bounds(), B_VERTICAL, 0, 100, 0, 0.5f);
    // The fills are matched by exact rectangle, so the layout above must use the bar's current
    // value and proportion.
    EXPECT_NE(std::find(recording.fills.begin(), recording.fills.end(), parts.thumb), recording.fills.end());
    EXPECT_NE(std::find(recording.fills.begin(), recording.fills.end(), parts.trough), recording.fills.end());
}

// Marks go across the middle of the trough at the rows the marker names, as strong as it says, and nowhere
// outside the trough; a lone one two rows tall, one beside another one row. The thumb is drawn over them,
// whole.
TEST(ScrollBar, DrawsTheMarksItIsGivenAlongTheTroughUnderTheThumb)
{
    class Marker : public kit::ScrollBarMarker {
    public:
        void MarkRows(int32 rows, std::vector<kit::ScrollBarMark>* marks) override
        {
            // The rows asked for are kept so the test can compare them with the trough's height.
            // The marks cover a lone row, two neighbours, the last row and one row past the end,
            // which must be dropped.
            asked = rows;
            *marks = { { 0, 0 }, { 10, 1 }, { 11, 0.5f }, { rows - 1, 0 }, { rows + 5, 1 } };
        }
        int32 asked = 0;
    };
    BView target(BRect(0, 0, 99, 113), "t", B_FOLLOW_NONE, 0);
    BScrollBar bar(BRect(0, 0, 13, 113), "v", &target, 0, 100, B_VERTICAL);
    bar.SetProportion(0.5f);
    Marker marker;
    bar.SetMarker(&marker);
    RecordingTarget recording;
    kit::ViewAccess::DrawTree(&bar, &recording, bar.Frame());
    kit::ScrollBarParts parts = kit::LayoutScrollBar(bar.Bounds(), B_VERTICAL, 0, 100, 0, 0.5f);
    EXPECT_EQ(marker.asked, int32(parts.trough.Height() + 1));
    struct Drawn {
        BRect rect;
        rgb_color color;
    };
    std::vector<Drawn> marks;
    // Starts at the number of fills, meaning "not found yet". Until the thumb turns up each mark's
    // index is below it; a mark filled after the thumb has a larger index and fails the check.
    size_t thumbAt = recording.fills.size();
    for (size_t i = 0; i < recording.fills.size(); i++) {
        rgb_color color = recording.fillColors[i];
        // Marks are recognised by colour alone, so the strengths listed here must match those the
        // marker hands out.
        if (color == kit::look::MarkColor(0) || color == kit::look::MarkColor(0.5f)
            || color == kit::look::MarkColor(1)) {
            marks.push_back(Drawn { recording.fills[i], color });
            EXPECT_LT(i, thumbAt) << "a mark drawn over the thumb";
        }
        if (recording.fills[i] == parts.thumb)
            thumbAt = i;
    }
    ASSERT_NE(thumbAt, recording.fills.size()) << "the thumb is drawn";
    ASSERT_EQ(marks.size(), 4u) << "the row past the trough is not drawn";
    // A mark spans x 3 to 10, the middle 8 of 14 pixels. Row 0 has a free row below it and grows
    // to two. Row 10 stays at one because row 11 is taken, row 11 grows into 12, and the last row
    // has no trough left to grow into.
    EXPECT_EQ(marks[0].rect, BRect(3, parts.trough.top, 10, parts.trough.top + 1));
    EXPECT_EQ(marks[0].color, kit::look::MarkColor(0));
    EXPECT_EQ(marks[1].rect, BRect(3, parts.trough.top + 10, 10, parts.trough.top + 10));
    EXPECT_EQ(marks[1].color, kit::look::kMark);
    EXPECT_EQ(marks[2].rect, BRect(3, parts.trough.top + 11, 10, parts.trough.top + 12));
    EXPECT_EQ(marks[2].color, kit::look::MarkColor(0.5f));
    EXPECT_EQ(marks[3].rect, BRect(3, parts.trough.bottom, 10, parts.trough.bottom));
    // The marker is declared after the bar and so destroyed before it; detaching it first leaves
    // the bar no pointer to a dead object.
    bar.SetMarker(nullptr);
}

// The lightest mark still stands out of the trough, the strongest is the mark's own colour, and each is
// apart from the thumb.
TEST(ScrollBar, MarkColoursRunFromALightTickToTheFullMark)
{
    // Sums the differences of the three channels; the operands are promoted to int, so a negative
    // difference does not wrap before abs.
    auto distance = [](rgb_color a, rgb_color b) {
        return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue);
    };
    EXPECT_EQ(kit::look::MarkColor(1), kit::look::kMark);
    // Strengths outside 0 to 1 are clamped: 7 counts as 1, and -1 as 0.
    EXPECT_EQ(kit::look::MarkColor(7), kit::look::kMark);
    EXPECT_EQ(kit::look::MarkColor(-1), kit::look::MarkColor(0));
    EXPECT_GE(distance(kit::look::MarkColor(0), kit::look::kTrough), 60);
    EXPECT_LT(distance(kit::look::MarkColor(0), kit::look::kTrough),
        distance(kit::look::MarkColor(0.5f), kit::look::kTrough));
    for (float strength : { 0.0f, 0.5f, 1.0f })
        EXPECT_GE(distance(kit::look::MarkColor(strength), kit::look::kThumb), 60) << strength;
}

TEST(ScrollBar, EitherSideMayGoFirst)
{
    // Both objects live on the heap so that the test decides which is deleted first. Each one's
    // destructor has to clear the other's pointer to it, or the calls made on the survivor would
    // reach freed memory.
    auto* target = new BView(BRect(0, 0, 99, 99), "t", B_FOLLOW_NONE, 0);
    auto* bar = new BScrollBar(BRect(100, 0, 113, 99), "v", target, 0, 100, B_VERTICAL);
    delete target;
    EXPECT_EQ(bar->Target(), nullptr);
    bar->SetValue(50); // no target left to scroll
    delete bar;

    target = new BView(BRect(0, 0, 99, 99), "t", B_FOLLOW_NONE, 0);
    bar = new BScrollBar(BRect(100, 0, 113, 99), "v", target, 0, 100, B_VERTICAL);
    delete bar;
    EXPECT_EQ(target->ScrollBar(B_VERTICAL), nullptr);
    target->ScrollTo(BPoint(0, 10));
    delete target;
}

// At 300 million a float counts in 32s: the arrows still step by exactly 13, and the thumb taken to the end
// of the trough is the exact end.
TEST(ScrollBar, ArrowsStillStepFarAlongAHugeRange)
{
    // Records the position it is sent as a double instead of scrolling, so no float rounding in a
    // view's bounds can hide an error. The initial -1 is a position this test never scrolls to.
    class Target : public BView {
    public:
        Target()
            : BView(BRect(0, 0, 99, 113), "t", B_FOLLOW_NONE, 0)
        {
        }
        void ScrollAlong(orientation, double value) override { scrolled = value; }
        double scrolled = -1;
    };
    Target target;
    BScrollBar bar(BRect(0, 0, 13, 113), "v", &target, 0, 0, B_VERTICAL);
    // Sets the range, proportion and steps from the target's side in full precision. As a float,
    // 300,000,013 would round back to 300,000,000 and the step of 13 would be lost; likewise the
    // maximum 400,000,007 would become 400,000,000.
    kit::ViewAccess::TargetChanged(&bar, 400'000'007, 0.5f, 13, 100);
    kit::ViewAccess::TargetScrolled(&bar, 300'000'000);
    bar.MouseDown(BPoint(6, 105));
    bar.MouseUp(BPoint(6, 105));
    EXPECT_EQ(target.scrolled, 300'000'013);
    // Two steps up from 300,000,013: the first undoes the step down, the second goes on to
    // 299,999,987.
    bar.MouseDown(BPoint(6, 5));
    bar.MouseUp(BPoint(6, 5));
    bar.MouseDown(BPoint(6, 5));
    bar.MouseUp(BPoint(6, 5));
    EXPECT_EQ(target.scrolled, 299'999'987);

    // The layout is computed at the bar's present position to find where the thumb can be grabbed.
    // The drag then goes far past the bar's end, where the result must be the maximum itself and
    // not a value rounded on the way from pixels.
    kit::ScrollBarParts parts
        = kit::LayoutScrollBar(bar.Bounds(), B_VERTICAL, 0, 400'000'007, 299'999'987, 0.5f);
    bar.MouseDown(parts.thumb.LeftTop() + BPoint(2, 2));
    bar.MouseMoved(BPoint(6, 200), B_OUTSIDE_VIEW, nullptr);
    bar.MouseUp(BPoint(6, 200));
    EXPECT_EQ(target.scrolled, 400'000'007);
}
