/*
 * Checks views on their own, with no window: who owns a child, how coordinates and frames follow
 * scrolling and resizing, which view lies under a point, and what is drawn where. Drawing goes to
 * a recording target, so a test starts a draw over the tree and then reads back the clips and the
 * update rectangles the views kept. A small counting view serves many of the tests and reports its
 * own destruction through a counter that the test holds. The last two tests tie a view to scroll
 * bars and follow a scroll both ways between them.
 */
#include "InputEvents.h"
#include "RecordingTarget.h"
#include "ViewAccess.h"

#include <AppDefs.h>
#include <Message.h>
#include <ScrollBar.h>
#include <View.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts its own destruction, to check who deletes whom.
class CountedView : public BView {
public:
    // The counter is borrowed, not owned, and the destructor writes to it. A test therefore
    // declares it before any view on the stack, since locals are destroyed in reverse order.
    CountedView(BRect frame, int* deaths, uint32 mode = B_FOLLOW_LEFT | B_FOLLOW_TOP)
        : BView(frame, "counted", mode, B_WILL_DRAW)
        , fDeaths(deaths)
    {
    }
    ~CountedView() override { ++*fDeaths; }
    void FrameResized(float width, float height) override
    {
        // Counts the calls as well as keeping the size, so a test can tell one notification from
        // several that end at the same size.
        resized++;
        lastSize = BPoint(width, height);
    }
    void Draw(BRect update) override { drawn.push_back(update); }

    int resized = 0;
    BPoint lastSize;
    // One entry for each Draw call, in the view's own coordinates, so an empty list means the view
    // was not asked to draw.
    std::vector<BRect> drawn;

private:
    int* fDeaths;
};

} // namespace

TEST(View, ChildrenKeepTheirOrderAndDieWithTheParent)
{
    int deaths = 0;
    auto* parent = new CountedView(BRect(0, 0, 100, 100), &deaths);
    auto* first = new CountedView(BRect(0, 0, 10, 10), &deaths);
    auto* last = new CountedView(BRect(0, 0, 10, 10), &deaths);
    auto* middle = new CountedView(BRect(0, 0, 10, 10), &deaths);
    // A null second argument appends. Naming a sibling inserts before it, so `middle`, added last,
    // ends up at index 1.
    parent->AddChild(first, nullptr);
    parent->AddChild(last, nullptr);
    parent->AddChild(middle, last);

    ASSERT_EQ(parent->CountChildren(), 3);
    EXPECT_EQ(parent->ChildAt(0), first);
    EXPECT_EQ(parent->ChildAt(1), middle);
    EXPECT_EQ(parent->ChildAt(2), last);
    EXPECT_EQ(middle->Parent(), parent);
    // One past the last index gives null, so a caller can walk the children until it meets null.
    EXPECT_EQ(parent->ChildAt(3), nullptr);

    delete parent;
    // The parent and its three children: deleting the parent is enough, and a test that also
    // deleted a child would free it twice.
    EXPECT_EQ(deaths, 4);
}

TEST(View, RemovedChildBelongsToTheCallerAgain)
{
    int deaths = 0;
    auto parent = std::make_unique<CountedView>(BRect(0, 0, 100, 100), &deaths);
    auto* child = new CountedView(BRect(0, 0, 10, 10), &deaths);
    parent->AddChild(child);
    EXPECT_TRUE(parent->RemoveChild(child));
    // The second removal finds nothing to remove and says so, leaving the child as it was.
    EXPECT_FALSE(parent->RemoveChild(child));
    EXPECT_EQ(child->Parent(), nullptr);
    // Only the parent's own death is counted here. The removed child lives on until the caller
    // deletes it, which brings the count to 2.
    parent.reset();
    EXPECT_EQ(deaths, 1);
    delete child;
    EXPECT_EQ(deaths, 2);
}

TEST(View, DeletingAChildTakesItOutOfItsParent)
{
    int deaths = 0;
    CountedView parent(BRect(0, 0, 100, 100), &deaths);
    auto* child = new CountedView(BRect(0, 0, 10, 10), &deaths);
    parent.AddChild(child);
    // The child has to unlink itself as it dies. Otherwise the parent, still alive on the stack,
    // would keep a dangling pointer and delete it again at the end of the test.
    delete child;
    EXPECT_EQ(parent.CountChildren(), 0);
}

TEST(View, BoundsMoveWhenScrolled)
{
    // Width and height are plain differences of the edges: 110 - 10 = 100 and 70 - 20 = 50.
    BView view(BRect(10, 20, 110, 70), "v", B_FOLLOW_NONE, 0);
    EXPECT_EQ(view.Bounds(), BRect(0, 0, 100, 50));
    view.ScrollTo(BPoint(5, 300));
    EXPECT_EQ(view.Bounds(), BRect(5, 300, 105, 350));
    EXPECT_EQ(view.Frame(), BRect(10, 20, 110, 70));
    // Conversion takes off the scroll offset and adds the frame's corner: 5 - 5 + 10 = 10 and 300
    // - 300 + 20 = 20. The way back undoes both.
    EXPECT_EQ(view.ConvertToParent(BPoint(5, 300)), BPoint(10, 20));
    EXPECT_EQ(view.ConvertFromParent(BPoint(10, 20)), BPoint(5, 300));
}

TEST(View, ResizingModesMoveEachEdgeWithTheParent)
{
    struct Case {
        const char* why;
        uint32 mode;
        BRect after; // child (10, 10, 50, 50) of a (0, 0, 100, 100) parent grown by 20 x 40
    };
    // An edge that follows the right or bottom moves by the whole growth, a centred view by half
    // of it. With "right" the left edge goes from 10 to 30 and the right from 50 to 70; "centred"
    // shifts by 10 and 20, giving (20, 30, 60, 70).
    const Case cases[] = {
        { "none: left and top", B_FOLLOW_NONE, BRect(10, 10, 50, 50) },
        { "left top", B_FOLLOW_LEFT | B_FOLLOW_TOP, BRect(10, 10, 50, 50) },
        { "all sides", B_FOLLOW_ALL_SIDES, BRect(10, 10, 70, 90) },
        { "right", B_FOLLOW_RIGHT | B_FOLLOW_TOP, BRect(30, 10, 70, 50) },
        { "bottom", B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, BRect(10, 50, 50, 90) },
        { "left right, bottom", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM, BRect(10, 50, 70, 90) },
        { "top bottom, right", B_FOLLOW_TOP_BOTTOM | B_FOLLOW_RIGHT, BRect(30, 10, 70, 90) },
        { "centred", B_FOLLOW_H_CENTER | B_FOLLOW_V_CENTER, BRect(20, 30, 60, 70) },
    };
    for (const Case& c : cases) {
        int deaths = 0;
        CountedView parent(BRect(0, 0, 100, 100), &deaths);
        auto* child = new CountedView(BRect(10, 10, 50, 50), &deaths, c.mode);
        parent.AddChild(child);
        parent.ResizeBy(20, 40);
        EXPECT_EQ(child->Frame(), c.after) << c.why;
        // Shrinking by the same amounts must give back the first frame exactly, so that repeated
        // resizing does not make a view drift.
        parent.ResizeBy(-20, -40);
        EXPECT_EQ(child->Frame(), BRect(10, 10, 50, 50)) << c.why << ", shrunk back";
    }
}

TEST(View, ResizeReachesGrandchildrenAndTellsThem)
{
    int deaths = 0;
    CountedView parent(BRect(0, 0, 100, 100), &deaths);
    auto* child = new CountedView(BRect(0, 0, 100, 100), &deaths, B_FOLLOW_ALL_SIDES);
    auto* grandchild = new CountedView(BRect(0, 0, 100, 100), &deaths, B_FOLLOW_ALL_SIDES);
    parent.AddChild(child);
    child->AddChild(grandchild);
    // The parent grows by 50 and 20. The child passes that growth on to the grandchild, which must
    // hear of it once only, with its new width and height.
    parent.ResizeTo(150, 120);
    EXPECT_EQ(grandchild->Frame(), BRect(0, 0, 150, 120));
    EXPECT_EQ(grandchild->resized, 1);
    EXPECT_EQ(grandchild->lastSize, BPoint(150, 120));
}

TEST(View, FindsTheTopmostViewUnderAPoint)
{
    BView top(BRect(0, 0, 100, 100), "top", B_FOLLOW_NONE, 0);
    auto* below = new BView(BRect(0, 0, 60, 60), "below", B_FOLLOW_NONE, 0);
    auto* above = new BView(BRect(40, 40, 100, 100), "above", B_FOLLOW_NONE, 0);
    top.AddChild(below);
    top.AddChild(above);
    // The two children overlap from 40 to 60. At (50, 50) the one added later wins, as it lies on
    // top.
    EXPECT_EQ(kit::ViewAccess::FindViewAt(&top, BPoint(10, 10)), below);
    EXPECT_EQ(kit::ViewAccess::FindViewAt(&top, BPoint(50, 50)), above);
    // `below` ends at x = 60 and `above` starts at y = 40, so neither holds (80, 10) and the
    // parent itself is the answer. A point past the parent's right edge, 100, finds nothing.
    EXPECT_EQ(kit::ViewAccess::FindViewAt(&top, BPoint(80, 10)), &top);
    EXPECT_EQ(kit::ViewAccess::FindViewAt(&top, BPoint(101, 10)), nullptr);
}

TEST(View, DrawsItselfThenItsChildrenClippedToEach)
{
    int deaths = 0;
    CountedView top(BRect(0, 0, 100, 100), &deaths);
    auto* child = new CountedView(BRect(50, 50, 200, 200), &deaths); // hangs over the parent's edge
    top.AddChild(child);
    child->ScrollTo(BPoint(0, 1000));

    RecordingTarget target;
    kit::ViewAccess::DrawTree(&top, &target, BRect(0, 0, 100, 100));
    ASSERT_EQ(top.drawn.size(), 1u);
    ASSERT_EQ(child->drawn.size(), 1u);
    // Only 50 x 50 of the child shows inside the parent. Its top is scrolled to 1000, so that part
    // runs from 1000 to 1050 in its own coordinates, while the clip below stays in the parent's.
    EXPECT_EQ(child->drawn[0], BRect(0, 1000, 50, 1050)); // own, scrolled coordinates
    EXPECT_EQ(target.clips.back(), BRect(50, 50, 100, 100));

    // Emptied so that the second draw is counted alone. Its update ends at 20, and the child
    // starts at 50.
    top.drawn.clear();
    child->drawn.clear();
    kit::ViewAccess::DrawTree(&top, &target, BRect(0, 0, 20, 20));
    EXPECT_EQ(top.drawn.size(), 1u);
    EXPECT_TRUE(child->drawn.empty()) << "the update misses the child";
}

// 1.5 billion units down, where a float counts in 128s, the view still clips to its whole frame and places
// its visible part to the unit: its bottom edge is not lost to the rounding of its float bounds.
TEST(View, FarDownTheVisiblePartIsExact)
{
    // The using declarations lift these members of BView into the public part, so the test body
    // can call them.
    class Far : public BView {
    public:
        Far()
            : BView(BRect(10, 20, 326, 146), "far", B_FOLLOW_NONE, B_WILL_DRAW)
        {
        }
        using BView::ScrollToExactly;
        using BView::VisibleInWindow;
        using BView::VisibleOriginInWindow;
        using BView::VisiblePoint;
        // The area is noted during Draw and compared once DrawTree has returned.
        void Draw(BRect) override { area = DrawingArea(); }
        BRect area;
    };
    int deaths = 0;
    CountedView top(BRect(0, 0, 400, 300), &deaths);
    auto* far = new Far();
    top.AddChild(far);
    // The first two offsets lie 63 below and above 1,500,000,000, and both round to it as floats.
    // Taken through floats, a view scrolled to 1,499,999,937 and 126 high would have its top and
    // bottom edges at the same number, and so no height.
    for (double scroll : { 1'499'999'937.0, 1'500'000'063.0, 1'500'000'000.0 }) {
        far->ScrollToExactly(0, scroll);
        RecordingTarget target;
        kit::ViewAccess::DrawTree(&top, &target, top.Frame());
        EXPECT_EQ(far->VisibleOriginInWindow(), BPoint(10, 20)) << scroll;
        EXPECT_EQ(far->VisibleInWindow(), BRect(10, 20, 326, 146)) << scroll;
        EXPECT_EQ(target.clips.back(), BRect(10, 20, 326, 146)) << scroll;
        EXPECT_EQ(far->area, BRect(10, 20, 326, 146)) << scroll;
        // Only x is compared: y has already been rounded to a multiple of 128 by the cast to
        // float.
        EXPECT_EQ(far->VisiblePoint(BPoint(5, float(scroll + 100))).x, 5) << scroll;
    }
}

TEST(View, ScrollingKeepsTheBarsInStepWithoutEcho)
{
    // A view that counts how often it is scrolled, to catch a bar scrolling it back.
    class Target : public BView {
    public:
        Target()
            : BView(BRect(0, 0, 99, 99), "target", B_FOLLOW_NONE, 0)
        {
        }
        void ScrollTo(BPoint where) override
        {
            // Counted before the base class does the scrolling, so a call that comes back from a
            // bar shows up as an extra one.
            scrolls++;
            BView::ScrollTo(where);
        }
        int scrolls = 0;
    };
    Target target;
    BScrollBar vertical(BRect(100, 0, 113, 99), "v", &target, 0, 500, B_VERTICAL);
    BScrollBar horizontal(BRect(0, 100, 99, 113), "h", &target, 0, 50, B_HORIZONTAL);

    target.ScrollTo(BPoint(20, 300));
    EXPECT_EQ(target.scrolls, 1);
    EXPECT_EQ(vertical.Value(), 300);
    EXPECT_EQ(horizontal.Value(), 20);

    target.ScrollTo(BPoint(80, 900)); // beyond both ranges: the bars show their ends, the view stays put
    EXPECT_EQ(target.scrolls, 2);
    EXPECT_EQ(target.Bounds().LeftTop(), BPoint(80, 900));
    EXPECT_EQ(vertical.Value(), 500);
    EXPECT_EQ(horizontal.Value(), 50);

    // Now the bar moves the view, in one scroll. Only y changes: x stays at 80 although the
    // horizontal bar stands at its end, 50.
    vertical.SetValue(120);
    EXPECT_EQ(target.scrolls, 3);
    EXPECT_EQ(target.Bounds().LeftTop(), BPoint(80, 120));
}

// A notch of the wheel is three small steps, over a view with bars and over a bar itself; Shift turns a
// vertical wheel sideways over the view, and over a bar either axis moves the bar.
TEST(View, TheWheelScrollsThreeSmallStepsANotch)
{
    enum Over { View, VerticalBar, HorizontalBar };
    struct Case {
        const char* why;
        Over over;
        float dx, dy;
        int32 modifiers;
        BPoint scrolled;
    };
    // The start is (40, 200), with small steps of 4 across and 10 down. One notch down adds 3 x 10
    // and gives 230, two notches up take off 60 and give 140, and a notch sideways adds 3 x 4 and
    // gives 52.
    const Case cases[] = {
        { "down over the view", View, 0, 1, 0, BPoint(40, 230) },
        { "up two notches over the view", View, 0, -2, 0, BPoint(40, 140) },
        { "Shift turns it sideways", View, 0, 1, B_SHIFT_KEY, BPoint(52, 200) },
        { "a sideways wheel", View, -1, 0, 0, BPoint(28, 200) },
        { "over the vertical bar", VerticalBar, 0, 1, 0, BPoint(40, 230) },
        { "Shift over the vertical bar still moves it", VerticalBar, 0, 1, B_SHIFT_KEY, BPoint(40, 230) },
        { "sideways over the vertical bar", VerticalBar, 1, 0, 0, BPoint(40, 230) },
        { "over the horizontal bar", HorizontalBar, 0, 1, 0, BPoint(52, 200) },
    };
    for (const Case& c : cases) {
        // A new view and new bars for each case, so no offset carries over from the one before.
        BView target(BRect(0, 0, 99, 99), "target", B_FOLLOW_NONE, 0);
        BScrollBar vertical(BRect(100, 0, 113, 99), "v", &target, 0, 500, B_VERTICAL);
        BScrollBar horizontal(BRect(0, 100, 99, 113), "h", &target, 0, 100, B_HORIZONTAL);
        vertical.SetSteps(10, 50);
        horizontal.SetSteps(4, 20);
        // Scrolling the view brings both bars along. The start is far enough from the ends of both
        // ranges that no case is cut short.
        target.ScrollTo(BPoint(40, 200));
        // Handed to the view under the pointer, as the window does.
        BMessage wheel = kit::test::input::WheelChanged(B_ORIGIN, c.dx, c.dy, c.modifiers);
        BView* receiver = c.over == View ? &target : c.over == VerticalBar ? &vertical : &horizontal;
        receiver->MessageReceived(&wheel);
        EXPECT_EQ(target.Bounds().LeftTop(), c.scrolled) << c.why;
    }
}
