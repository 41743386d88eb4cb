// The log view's layout: the three children, their rectangles and ranges, and how they follow the window.

#include "View.h"
#include "ViewAccess.h"

#include <ScrollBar.h>
#include <TextView.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Returns the upper end of the bar's range and checks the lower end on the way, so each use also
// proves that the range starts at 0.
float RangeMax(const BScrollBar* bar)
{
    float min, max;
    bar->GetRange(&min, &max);
    EXPECT_EQ(min, 0);
    return max;
}

} // namespace

// In the log window's bounds: the text fills all but a bar's thickness at the right and the bottom, where
// the bars lie, each aimed at the text.
TEST(SyslogView, LaysOutTheTextAndItsBarsInTheLogWindow)
{
    // BRect edges are inclusive, so 0 to 330 covers 331 pixels. The text ends at 330 - 14 = 316
    // and the vertical bar takes 317 to 330; downwards the text ends at 140 - 14 = 126 and the
    // horizontal bar takes 127 to 140.
    TSyslogView view(BRect(0, 0, 330, 140));
    EXPECT_STREQ(view.Name(), "SyslogView");
    EXPECT_EQ(view.ResizingMode(), uint32(B_FOLLOW_ALL_SIDES));
    EXPECT_EQ(view.Flags(), uint32(B_WILL_DRAW));

    ASSERT_EQ(view.CountChildren(), 3);
    EXPECT_EQ(view.ChildAt(0), view.fTextView);
    EXPECT_EQ(view.ChildAt(1), view.fVScrollBar);
    EXPECT_EQ(view.ChildAt(2), view.fHScrollBar);

    EXPECT_STREQ(view.fTextView->Name(), "logtextview");
    EXPECT_EQ(view.fTextView->Frame(), BRect(0, 0, 316, 126));
    EXPECT_EQ(view.fTextView->TextRect(), BRect(0, 0, 316, 126));
    EXPECT_EQ(view.fTextView->ResizingMode(), uint32(B_FOLLOW_ALL_SIDES));

    EXPECT_STREQ(view.fVScrollBar->Name(), "scrollbarv");
    EXPECT_EQ(view.fVScrollBar->Frame(), BRect(317, 0, 330, 126));
    EXPECT_EQ(view.fVScrollBar->Orientation(), B_VERTICAL);
    EXPECT_EQ(view.fVScrollBar->Target(), view.fTextView);
    // The range's end and the bottom edge of the text's frame add up to 800, 674 + 126, as do 484
    // + 316 for the horizontal bar below.
    EXPECT_EQ(RangeMax(view.fVScrollBar), 674);

    EXPECT_STREQ(view.fHScrollBar->Name(), "scrollbarh");
    EXPECT_EQ(view.fHScrollBar->Frame(), BRect(0, 127, 316, 140));
    EXPECT_EQ(view.fHScrollBar->Orientation(), B_HORIZONTAL);
    EXPECT_EQ(view.fHScrollBar->Target(), view.fTextView);
    EXPECT_EQ(RangeMax(view.fHScrollBar), 484);
}

TEST(SyslogView, ChildrenDontOverlapAndLeaveTheCornerFree)
{
    TSyslogView view(BRect(0, 0, 330, 140));
    for (int32 i = 0; i < 3; i++) {
        // Starting at i + 1 compares each pair once, 0-1, 0-2 and 1-2, and never a child with
        // itself.
        for (int32 j = i + 1; j < 3; j++)
            EXPECT_FALSE(view.ChildAt(i)->Frame().Intersects(view.ChildAt(j)->Frame())) << i << " and " << j;
    }
    const BRect corner(317, 127, 330, 140);
    for (int32 i = 0; i < 3; i++)
        EXPECT_FALSE(view.ChildAt(i)->Frame().Intersects(corner)) << i;
    // With no child over the corner, a hit at a point inside it must resolve to the log view
    // itself.
    EXPECT_EQ(kit::ViewAccess::FindViewAt(&view, BPoint(323, 133)), &view);
    // 14 pixels thick: 13 units between the inclusive edges.
    EXPECT_EQ(view.fVScrollBar->Frame().Width(), 13);
    EXPECT_EQ(view.fHScrollBar->Frame().Height(), 13);
}

TEST(SyslogView, RangesFollowTheFrame)
{
    struct Case {
        const char* why;
        BRect frame;
        float vertical, horizontal;
    };
    // Both frames measure 330 by 140, since 340 - 10 = 330 and 315 - 175 = 140, so the same ranges
    // are due: the place must not matter.
    const Case cases[] = {
        { "the log window", BRect(0, 0, 330, 140), 674, 484 },
        { "placed away from the origin", BRect(10, 175, 340, 315), 674, 484 },
    };
    for (const Case& c : cases) {
        TSyslogView view(c.frame);
        EXPECT_EQ(RangeMax(view.fVScrollBar), c.vertical) << c.why;
        EXPECT_EQ(RangeMax(view.fHScrollBar), c.horizontal) << c.why;
        EXPECT_EQ(view.fTextView->Frame().LeftTop(), B_ORIGIN) << c.why;
    }
}

TEST(SyslogView, TextStartsEmptyAndReadOnly)
{
    TSyslogView view(BRect(0, 0, 330, 140));
    EXPECT_EQ(view.fTextView->TextLength(), 0);
    EXPECT_FALSE(view.fTextView->IsEditable());
    EXPECT_TRUE(view.fTextView->IsResizable());
    // Calls the key handler directly, so the unchanged length shows that the text view itself
    // turns typing away.
    view.fTextView->KeyDown("x", 1);
    EXPECT_EQ(view.fTextView->TextLength(), 0);
}

TEST(SyslogView, FollowsItsParentWhenTheWindowGrowsOrShrinks)
{
    struct Case {
        const char* why;
        float width, height;
    };
    const Case cases[] = {
        { "grown", 630, 440 },
        { "shrunk", 200, 100 },
        { "back to the start", 330, 140 },
    };
    BView parent(BRect(0, 0, 330, 140), "parent", B_FOLLOW_NONE, 0);
    auto* view = new TSyslogView(parent.Bounds());
    parent.AddChild(view);
    // One view goes through all the sizes, so an error that adds up would show on the return to
    // 330 by 140. At 630 wide the text ends at 616 and the vertical bar runs from 617 to 630.
    for (const Case& c : cases) {
        parent.ResizeTo(c.width, c.height);
        const float w = c.width;
        const float h = c.height;
        EXPECT_EQ(view->Frame(), BRect(0, 0, w, h)) << c.why;
        EXPECT_EQ(view->fTextView->Frame(), BRect(0, 0, w - 14, h - 14)) << c.why;
        EXPECT_EQ(view->fVScrollBar->Frame(), BRect(w - 13, 0, w, h - 14)) << c.why;
        EXPECT_EQ(view->fHScrollBar->Frame(), BRect(0, h - 13, w - 14, h)) << c.why;
    }
}
