// BWindow on the headless backend: its loop, painting, input routing, layout and closing, with real
// threads and no display.

#include <Application.h>
#include <Message.h>
#include <View.h>
#include <Window.h>

#include "FramePacer.h"
#include "HeadlessDisplay.h"
#include "HeadlessWindow.h"
#include "InputEvents.h"
#include "LooperSync.h"
#include "Patience.h"
#include "Waiting.h"
#include "WindowAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using kit::test::HeadlessWindow;
using namespace kit::test::input;

namespace {

// Posted by the flood case; TestWindow::MessageReceived turns each one into an invalidation one
// row high, so thousands of small, cheap requests can be queued from outside the window's thread.
const uint32 kMsgInvalidateRow = FourCC("irow");

// Input a view received, in its own coordinates.
struct Received {
    // The point and transit are optional because key and wheel events are recorded without them:
    // those entries keep the origin and 0, which say nothing about where the pointer was.
    explicit Received(const char* what, BPoint where = B_ORIGIN, uint32 transit = 0)
        : what(what)
        , where(where)
        , transit(transit)
    {
    }
    std::string what;
    BPoint where;
    uint32 transit;
    // Filled in for "down" entries only; the other kinds leave it at 0.
    int32 clicks = 0;
    // Filled in for "key" entries only.
    std::string bytes;
};

// Appends each input hook's call to fEvents in the order of dispatch. The hooks run on the
// window's thread, so a test first calls Sync(), to know that the events have arrived, and then
// reads the vector with the window locked.
class RecordingView : public BView {
public:
    // The default mode pins the view to the left and top, so it keeps its frame when the window is
    // resized. The layout tests pass their own mode.
    RecordingView(BRect frame, const char* name, uint32 mode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = 0)
        : BView(frame, name, mode, flags)
    {
    }

    void MouseDown(BPoint where) override
    {
        Received event("down", where);
        // The hook is handed just a point, so the click count has to come from the message being
        // dispatched, which is current only during this call. A message without the field is
        // recorded as 0, which no expected count matches.
        event.clicks = Window()->CurrentMessage()->GetInt32("clicks", 0);
        fEvents.push_back(event);
    }
    void MouseUp(BPoint where) override { fEvents.push_back(Received("up", where)); }
    void MouseMoved(BPoint where, uint32 transit, const BMessage*) override
    {
        fEvents.push_back(Received("moved", where, transit));
    }
    void KeyDown(const char* bytes, int32 length) override
    {
        Received event("key");
        // Copies exactly `length` bytes instead of stopping at a NUL, so the record outlives the
        // caller's buffer and holds whatever was delivered.
        event.bytes.assign(bytes, size_t(length));
        fEvents.push_back(event);
    }
    void MessageReceived(BMessage* message) override
    {
        // The wheel arrives as a plain message and has no hook of its own here. It is consumed
        // once recorded; everything else goes on to BView, so its default handling still works.
        if (message->what == B_MOUSE_WHEEL_CHANGED) {
            fEvents.push_back(Received("wheel"));
            return;
        }
        BView::MessageReceived(message);
    }
    // Returns whatever fSelection holds at the time of the call. The primary selection test
    // changes it between the claim and the paste to see when the view is asked.
    std::string SelectedText() const override { return fSelection; }

    std::vector<Received> fEvents;
    std::string fSelection;
};

// A recording view that offers itself for the focus. With no focus set, the window looks for such
// a view to give keys to, so the key tests need one of these or an explicit MakeFocus().
class FocusableView : public RecordingView {
public:
    using RecordingView::RecordingView;
    bool AcceptsFocus() const override { return true; }
};

// A window that tells when it has handled everything posted before a sync, and how its close went.
class TestWindow : public BWindow {
public:
    explicit TestWindow(BRect frame = BRect(10, 175, 340, 315))
        : BWindow(frame, "Test", B_DOCUMENT_WINDOW, 0)
    {
    }
    // A window is deleted by its own Quit(), possibly on its own thread, so a test cannot ask the
    // object whether it is gone. The flag belongs to the test and must outlive the window.
    ~TestWindow() override
    {
        if (fDeleted)
            *fDeleted = true;
    }

    bool QuitRequested() override
    {
        // Armed from this hook because it runs on the window's thread, the one whose end is
        // awaited. A refused request arms it too, but the thread then lives on and the event is
        // not set until a later request is granted.
        if (fThreadEnded)
            SetWhenThreadEnds(fThreadEnded);
        fQuitRequests++;
        // Sampled inside the hook, since the closing state is expected to hold while the window
        // decides and to be taken back after a refusal; from outside that moment could not be
        // caught.
        fClosingWhileAsked = IsClosing();
        return fAllowQuit;
    }

    void MessageReceived(BMessage* message) override
    {
        // The sync marker has to be taken first. Messages are dispatched in the order posted, so
        // when the marker gets here, everything posted before it has been handled.
        if (fSync.Handle(message))
            return;
        if (message->what == kMsgInvalidateRow) {
            // Keeps the row between 0 and 99, inside the default window's height of 140, so that
            // each message really invalidates something: row 4321 becomes 21. A row below the
            // bottom edge would add nothing to paint.
            float row = float(message->GetInt32("row", 0) % 100);
            kit::WindowAccess::TopView(this)->Invalidate(BRect(0, row, 100, row));
            fRowsInvalidated++;
            return;
        }
        BWindow::MessageReceived(message);
    }

    // Waits until everything posted so far has been dispatched.
    bool Sync() { return fSync.Sync(this); }

    HeadlessWindow* Headless() const { return HeadlessWindow::Of(this); }

    void Close()
    {
        // Quit() must be called with the lock held, and it deletes the window, so there is no
        // Unlock() and the pointer is dead afterwards. It closes without asking QuitRequested().
        if (Lock())
            Quit();
    }

    // Atomic, like the two after it, because the test's thread and the window's thread use them
    // without the window's lock.
    std::atomic<bool> fAllowQuit { true };
    std::atomic<int32> fQuitRequests { 0 };
    std::atomic<bool> fClosingWhileAsked { false };
    std::atomic<bool>* fDeleted = nullptr;
    Event* fThreadEnded = nullptr; // set once the window's thread, asked to close, is gone
    // A plain integer: written on the window's thread while it dispatches, and read by the test
    // with the window locked.
    int32 fRowsInvalidated = 0;

private:
    kit::test::LooperSync fSync;
};

void Post(BWindow* window, const BMessage& message)
{
    // Takes a reference so that a message built in place by the input helpers can be passed
    // directly, where PostMessage() wants a pointer.
    window->PostMessage(&message);
}

} // namespace

TEST(Window, FrameIsTheContentAreaAndBoundsStartAtTheOrigin)
{
    TestWindow* window = new TestWindow();
    EXPECT_EQ(window->Frame(), BRect(10, 175, 340, 315));
    // A BRect includes its right and bottom edges, so its width is right minus left: 340 - 10 =
    // 330 and 315 - 175 = 140, although the window covers 331 by 141 pixels.
    EXPECT_EQ(window->Bounds(), BRect(0, 0, 330, 140));
    EXPECT_STREQ(window->Title(), "Test");
    EXPECT_EQ(window->Type(), B_DOCUMENT_WINDOW);
    ASSERT_NE(kit::WindowAccess::TopView(window), nullptr);
    EXPECT_EQ(kit::WindowAccess::TopView(window)->Frame(), window->Bounds());
    kit::WindowSpec setup = window->Headless()->Setup();
    EXPECT_EQ(setup.frame, BRect(10, 175, 340, 315));
    EXPECT_EQ(setup.title, "Test");
    EXPECT_EQ(setup.type, int32(B_DOCUMENT_WINDOW));
    EXPECT_FALSE(window->Headless()->IsShown()) << "not shown before Show";
    window->Close();
}

TEST(Window, NamesItselfAfterTheApplicationSignature)
{
    struct Case {
        const char* signature;
        const char* name;
    };
    // The expected name is what follows the last '.' or '-', with its first letter in upper case:
    // "application/x-vnd.acme.tool" gives "Tool". Without a separator the whole signature is used,
    // so "viewer" gives "Viewer".
    const Case cases[] = {
        { "application/x-vnd.zelmorax-Kelvane", "Kelvane" },
        { "application/x-vnd.Acme", "Acme" },
        { "application/x-vnd.acme.tool", "Tool" },
        { "viewer", "Viewer" },
        { "", "" },
    };
    for (const Case& c : cases) {
        // Must exist before the window, which takes its name and signature from it. It is made
        // afresh inside the loop, so each signature gets its own application and the previous one
        // is gone by then.
        BApplication application(c.signature);
        TestWindow* window = new TestWindow();
        kit::WindowSpec setup = window->Headless()->Setup();
        // The program's own name is not fixed here, so that case checks just that some name was
        // found.
        if (*c.name != '\0')
            EXPECT_EQ(setup.appName, c.name) << c.signature;
        else
            EXPECT_FALSE(setup.appName.empty()) << "named after the program instead";
        EXPECT_EQ(setup.signature, c.signature);
        EXPECT_EQ(application.CountWindows(), 1);
        window->Close();
        // Checked right after Close() without waiting: quitting from the test's thread has already
        // unregistered the window when it returns.
        EXPECT_EQ(application.CountWindows(), 0);
    }
}

TEST(Window, MessagesPostedBeforeShowWaitThenRunInOrder)
{
    TestWindow* window = new TestWindow();
    FocusableView* view = new FocusableView(window->Bounds(), "view");
    window->AddChild(view);
    // The loop does not run until Show(), so these stay queued. No view has the focus; they reach
    // `view` because it accepts it.
    for (const char* bytes : { "a", "b", "c" })
        Post(window, KeyDown(bytes));
    window->Show();
    ASSERT_TRUE(window->Headless()->WaitForShown(true, kPatience));
    ASSERT_TRUE(window->Sync());
    ASSERT_TRUE(window->Lock());
    ASSERT_EQ(view->fEvents.size(), 3u);
    EXPECT_EQ(view->fEvents[0].bytes + view->fEvents[1].bytes + view->fEvents[2].bytes, "abc");
    window->Quit();
}

TEST(Window, FirstPaintCoversTheWholeWindowThenOnlyWhatWasInvalidated)
{
    TestWindow* window = new TestWindow();
    HeadlessWindow* backend = window->Headless();
    window->Show();
    ASSERT_TRUE(backend->WaitForPaintCount(1, kPatience));
    // The first entry is the first paint, which has to cover the full bounds because nothing has
    // been drawn yet.
    EXPECT_EQ(backend->PaintedAreas().front(), window->Bounds());

    // Everything invalidated while the window is held is drawn in one paint of the bounding rectangle;
    // a rectangle already covered adds nothing.
    ASSERT_TRUE(window->Lock());
    // Read with the lock held, so no paint can slip in between this count and the invalidations
    // that follow.
    int32 before = backend->PaintCount();
    kit::WindowAccess::TopView(window)->Invalidate(BRect(10, 10, 20, 20));
    // Joined with the first rectangle this gives the expected area: left and top 10, 10 from the
    // first, right and bottom 120, 60 from this one. The gap between them is painted too.
    kit::WindowAccess::TopView(window)->Invalidate(BRect(100, 50, 120, 60));
    kit::WindowAccess::TopView(window)->Invalidate(BRect(12, 12, 18, 18));
    kit::WindowAccess::TopView(window)->Invalidate(BRect(500, 500, 600, 600)); // outside the window
    window->Unlock();
    ASSERT_TRUE(backend->WaitForPaintCount(before + 1, kPatience));
    // Reaching the count shows that one paint came. Going through the loop once more before
    // comparing gives a surplus second paint the chance to show up.
    ASSERT_TRUE(window->Sync());
    ASSERT_TRUE(window->Lock());
    EXPECT_EQ(backend->PaintCount(), before + 1);
    EXPECT_EQ(backend->PaintedAreas().back(), BRect(10, 10, 120, 60));
    window->Quit();
}

TEST(Window, AFloodOfInvalidationsCostsFewPaints)
{
    TestWindow* window = new TestWindow();
    HeadlessWindow* backend = window->Headless();
    window->Show();
    ASSERT_TRUE(backend->WaitForPaintCount(1, kPatience));
    const int32 lines = 5000;
    // The clock is read before the paint count, and at the end the time is again taken before the
    // count but under the lock. The measured time therefore spans every paint that is counted.
    bigtime_t start = system_time();
    int32 before = backend->PaintCount();
    for (int32 i = 0; i < lines; i++) {
        BMessage message(kMsgInvalidateRow);
        message.AddInt32("row", i);
        window->PostMessage(&message);
    }
    ASSERT_TRUE(window->Sync());
    ASSERT_TRUE(window->Lock());
    bigtime_t elapsed = system_time() - start;
    // Paints may be merged, messages may not: each of the 5000 must have been handled.
    EXPECT_EQ(window->fRowsInvalidated, lines);
    // At most one paint per frame interval (about 60 a second), whatever the number of lines.
    int32 paints = backend->PaintCount() - before;
    // Dividing by 16,000, a little less than a 16,667 us frame, and adding 2 leaves room for
    // rounding and for a paint at either end. A run of 100,000 us allows 6 + 2 = 8 paints.
    EXPECT_LE(paints, int32(elapsed / 16'000) + 2) << "over " << elapsed << " us";
    window->Quit();
}

// Another client resizing the window over and over, a resize every 5 ms: each alone would be a trickle's
// message, painted at once, but while the size keeps changing the window is painted (and its buffer
// re-made) once a frame.
TEST(Window, AResizeStormCostsAPaintAFrame)
{
    TestWindow* window = new TestWindow();
    HeadlessWindow* backend = window->Headless();
    window->Show();
    ASSERT_TRUE(backend->WaitForPaintCount(1, kPatience));
    const int32 resizes = 100;
    bigtime_t start = system_time();
    int32 before = backend->PaintCount();
    for (int32 i = 0; i < resizes; i++) {
        BMessage resized(B_WINDOW_RESIZED);
        // Width and height cycle through 300 to 339 and 120 to 149 with different periods, so each
        // message changes the size. At step 40 the width is back at 300 while the height is 130.
        resized.AddFloat("width", float(300 + i % 40));
        resized.AddFloat("height", float(120 + i % 30));
        window->PostMessage(&resized);
        // A hundred pauses of 5 ms make the storm last at least 500 ms. At exactly that length the
        // limit would be 31 + 2 = 33 paints, well below the 100 that painting per resize would
        // cost.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(window->Sync());
    ASSERT_TRUE(window->Lock());
    bigtime_t elapsed = system_time() - start;
    int32 paints = backend->PaintCount() - before;
    EXPECT_LE(paints, int32(elapsed / 16'000) + 2) << "over " << elapsed << " us";
    window->Quit();
}

TEST(Window, MouseGoesToTheViewUnderThePointerAndStaysWithItWhileHeld)
{
    TestWindow* window = new TestWindow();
    RecordingView* left = new RecordingView(BRect(0, 0, 99, 140), "left");
    RecordingView* right = new RecordingView(BRect(100, 0, 330, 140), "right");
    // Sits at (10, 10) in `right`, which starts at x = 100, so its origin in the window is (110,
    // 10). The press at (120, 30) is therefore (10, 20) here.
    RecordingView* inner = new RecordingView(BRect(10, 10, 59, 59), "inner");
    window->AddChild(left);
    window->AddChild(right);
    right->AddChild(inner);
    window->Show();

    Post(window, MouseDown(BPoint(120, 30)));
    Post(window, MouseMoved(BPoint(20, 30), B_PRIMARY_MOUSE_BUTTON)); // over `left`, still held
    // Released over `left`, yet still owed to `inner`, which took the press: 20 - 110 = -90 and 30
    // - 10 = 20. A view has to cope with coordinates outside its bounds while the button is held.
    Post(window, MouseUp(BPoint(20, 30)));
    Post(window, MouseMoved(BPoint(21, 30))); // released: now `left` gets it
    ASSERT_TRUE(window->Sync());
    ASSERT_TRUE(window->Lock());
    ASSERT_EQ(inner->fEvents.size(), 3u);
    EXPECT_EQ(inner->fEvents[0].what, "down");
    EXPECT_EQ(inner->fEvents[0].where, BPoint(10, 20)) << "in the inner view's own coordinates";
    EXPECT_EQ(inner->fEvents[1].what, "moved");
    EXPECT_EQ(inner->fEvents[1].transit, B_OUTSIDE_VIEW);
    EXPECT_EQ(inner->fEvents[2].what, "up");
    EXPECT_EQ(inner->fEvents[2].where, BPoint(-90, 20));
    // Just the move after the release; the one made over this view with the button held must not
    // have leaked here.
    ASSERT_EQ(left->fEvents.size(), 1u);
    EXPECT_EQ(left->fEvents[0].what, "moved");
    EXPECT_EQ(left->fEvents[0].transit, B_ENTERED_VIEW);
    // Input goes to the innermost view under the pointer and is not repeated to its parent.
    EXPECT_TRUE(right->fEvents.empty());
    window->Quit();
}

TEST(Window, CountsDoubleAndTripleClicks)
{
    struct Case {
        const char* why;
        BPoint where;
        bigtime_t after; // since the previous press
        int32 clicks;
    };
    // Each row is judged against the press before it. The fourth is 30 pixels away from the third
    // and starts over at 1; the fifth is in the same place as the fourth but 900 ms later, so it
    // also counts as 1.
    const Case cases[] = {
        { "first press", BPoint(50, 50), 0, 1 },
        { "soon after, same place", BPoint(51, 50), 100'000, 2 },
        { "and again", BPoint(50, 52), 100'000, 3 },
        { "too far away", BPoint(80, 50), 100'000, 1 },
        { "too late", BPoint(80, 50), 900'000, 1 },
    };
    TestWindow* window = new TestWindow();
    RecordingView* view = new RecordingView(window->Bounds(), "view");
    window->AddChild(view);
    window->Show();
    bigtime_t when = system_time();
    for (const Case& c : cases) {
        // The times travel in the messages, so the gaps between presses are exact and the test
        // neither sleeps nor depends on how fast the loop runs.
        when += c.after;
        Post(window, MouseDown(c.where, { .when = when })); // no "clicks": the window counts
        Post(window, MouseUp(c.where, 0, when + 1));
    }
    ASSERT_TRUE(window->Sync());
    ASSERT_TRUE(window->Lock());
    std::vector<int32> clicks;
    for (const Received& event : view->fEvents) {
        if (event.what == "down")
            clicks.push_back(event.clicks);
    }
    // Must hold before the loop below, which uses one index for both lists.
    ASSERT_EQ(clicks.size(), std::size(cases));
    for (size_t i = 0; i < clicks.size(); i++)
        EXPECT_EQ(clicks[i], cases[i].clicks) << cases[i].why;
    window->Quit();
}

TEST(Window, KeysGoToTheFocusOrElseTheFirstViewThatTakesIt)
{
    TestWindow* window = new TestWindow();
    // First in order, but it does not accept the focus, so the search passes over it and, after
    // it, over `holder` to reach the child `deep`. `later` would accept too, but comes after.
    RecordingView* plain = new RecordingView(BRect(0, 0, 50, 50), "plain");
    RecordingView* holder = new RecordingView(BRect(60, 0, 200, 100), "holder");
    FocusableView* deep = new FocusableView(BRect(0, 0, 20, 20), "deep");
    FocusableView* later = new FocusableView(BRect(210, 0, 300, 100), "later");
    window->AddChild(plain);
    window->AddChild(holder);
    holder->AddChild(deep);
    window->AddChild(later);
    window->Show();

    Post(window, KeyDown("x"));
    ASSERT_TRUE(window->Sync());
    ASSERT_TRUE(window->Lock());
    ASSERT_EQ(deep->fEvents.size(), 1u) << "depth first: the child of an earlier view comes first";
    EXPECT_EQ(deep->fEvents[0].bytes, "x");
    // Changes the window's state, so it is done under the lock; the next key is posted after
    // unlocking, since the loop cannot dispatch while the test holds the window.
    plain->MakeFocus();
    window->Unlock();

    // The key code followed by a NUL, so that it can be compared with the recorded bytes as a
    // string.
    const char pageDown[] = { B_PAGE_DOWN, 0 };
    Post(window, KeyDown(B_PAGE_DOWN));
    ASSERT_TRUE(window->Sync());
    ASSERT_TRUE(window->Lock());
    ASSERT_EQ(plain->fEvents.size(), 1u) << "the focus takes keys even if it would not take focus itself";
    EXPECT_EQ(plain->fEvents[0].bytes, pageDown);
    EXPECT_TRUE(later->fEvents.empty());
    window->Quit();
}

TEST(Window, WheelGoesToTheViewUnderThePointer)
{
    TestWindow* window = new TestWindow();
    RecordingView* left = new RecordingView(BRect(0, 0, 99, 140), "left");
    RecordingView* right = new RecordingView(BRect(100, 0, 330, 140), "right");
    window->AddChild(left);
    window->AddChild(right);
    window->Show();
    // x = 150 falls in `right`, which spans 100 to 330. Neither view accepts the focus, so the
    // pointer alone decides.
    Post(window, WheelChanged(BPoint(150, 20), 0, 1));
    ASSERT_TRUE(window->Sync());
    ASSERT_TRUE(window->Lock());
    ASSERT_EQ(right->fEvents.size(), 1u);
    EXPECT_EQ(right->fEvents[0].what, "wheel");
    EXPECT_TRUE(left->fEvents.empty());
    window->Quit();
}

TEST(Window, ResizingLaysTheViewsOutAgain)
{
    TestWindow* window = new TestWindow();
    RecordingView* all = new RecordingView(BRect(0, 0, 316, 126), "all", B_FOLLOW_ALL_SIDES);
    // Follows the right edge, so it moves without growing wider, while `all` follows every side
    // and stretches. The two must stay adjacent: 316 and 317 become 416 and 417 when the window
    // gets 100 wider.
    RecordingView* bar
        = new RecordingView(BRect(317, 0, 330, 126), "bar", B_FOLLOW_TOP_BOTTOM | B_FOLLOW_RIGHT);
    window->AddChild(all);
    window->AddChild(bar);
    window->Show();
    ASSERT_TRUE(window->Headless()->WaitForPaintCount(1, kPatience));

    // As the display reports a resize by the user: 100 wider, 60 taller.
    BMessage resized(B_WINDOW_RESIZED);
    resized.AddFloat("width", 430);
    resized.AddFloat("height", 200);
    Post(window, resized);
    ASSERT_TRUE(window->Sync());
    ASSERT_TRUE(window->Lock());
    // The message carries a width and height, not a corner: the position stays at (10, 175) and
    // the far corner becomes 10 + 430 = 440 and 175 + 200 = 375.
    EXPECT_EQ(window->Frame(), BRect(10, 175, 440, 375));
    EXPECT_EQ(kit::WindowAccess::TopView(window)->Frame(), BRect(0, 0, 430, 200));
    EXPECT_EQ(all->Frame(), BRect(0, 0, 416, 186));
    EXPECT_EQ(bar->Frame(), BRect(417, 0, 430, 186));
    window->Unlock();

    // The program's own resize does the same, and tells the display.
    window->ResizeTo(330, 140);
    ASSERT_TRUE(window->Lock());
    EXPECT_EQ(all->Frame(), BRect(0, 0, 316, 126));
    EXPECT_EQ(bar->Frame(), BRect(317, 0, 330, 126));
    EXPECT_EQ(window->Headless()->Setup().frame, BRect(10, 175, 340, 315));
    window->Quit();
}

// Whatever size the display reports, the views are laid out within the limits; the program's own resize is
// held to them too, and a window already outside new limits is brought within.
TEST(Window, SizeLimitsHoldTheLayoutWhateverTheDisplayReports)
{
    TestWindow* window = new TestWindow();
    RecordingView* all = new RecordingView(BRect(0, 0, 330, 140), "all", B_FOLLOW_ALL_SIDES);
    window->AddChild(all);
    // The order is minimum and maximum width, then minimum and maximum height: 100 to 500 wide and
    // 50 to 300 high.
    window->SetSizeLimits(100, 500, 50, 300);
    window->Show();
    ASSERT_TRUE(window->Headless()->WaitForPaintCount(1, kPatience));

    struct Case {
        const char* why;
        float width, height; // as reported
        BRect laidOut;
    };
    const Case cases[] = {
        { "within", 200, 100, BRect(0, 0, 200, 100) },
        { "smaller than the minimum", 20, 10, BRect(0, 0, 100, 50) },
        { "larger than the maximum", 900, 900, BRect(0, 0, 500, 300) },
    };
    for (const Case& c : cases) {
        BMessage resized(B_WINDOW_RESIZED);
        resized.AddFloat("width", c.width);
        resized.AddFloat("height", c.height);
        Post(window, resized);
        ASSERT_TRUE(window->Sync());
        ASSERT_TRUE(window->Lock());
        EXPECT_EQ(all->Frame(), c.laidOut) << c.why;
        EXPECT_EQ(window->Bounds(), c.laidOut) << c.why;
        // Released in each round, or the loop could not handle the next resize and its Sync()
        // would not get through.
        window->Unlock();
    }

    // Held to the minimum, so the window is now 100 by 50, which is the starting point for the new
    // limits.
    window->ResizeTo(10, 10);
    EXPECT_EQ(window->Headless()->Setup().frame.Width(), 100) << "the program's own resize";
    // 100 by 50 lies below both new minimums, so the window grows to 150 by 60 without anyone
    // asking for a resize.
    window->SetSizeLimits(150, 160, 60, 70);
    ASSERT_TRUE(window->Lock());
    EXPECT_EQ(all->Frame(), BRect(0, 0, 150, 60)) << "new limits";
    EXPECT_EQ(window->Headless()->Setup().frame.Width(), 150) << "new limits";
    window->Quit();
}

// A later window (a dialog, a menu) that the display would not make says so and lets the program go on;
// the first one ends it, as a desktop program without its window has nothing to show.
TEST(Window, ALaterWindowTheDisplayWouldNotMakeFailsSoftly)
{
    // Has to be made before failures are switched on, because a failure of the first window would
    // end the program.
    TestWindow* first = new TestWindow();
    first->Show();
    ASSERT_TRUE(first->Headless()->WaitForShown(true, kPatience));

    kit::headless::FailWindowsWith("cannot open display \":0\"");
    // Capturing starts just before the constructor and stops right after it, so the exact
    // comparison sees what making this one window printed.
    testing::internal::CaptureStderr();
    BWindow* later = new BWindow(BRect(0, 0, 99, 99), "Find", B_FLOATING_WINDOW, 0);
    std::string said = testing::internal::GetCapturedStderr();
    // The setting is shared by the whole program, so it is undone before any check can leave the
    // test early and pass the failure on to later tests.
    kit::headless::FailWindowsWith("");
    EXPECT_EQ(said, "kit_interface_tests: cannot create the window \"Find\": cannot open display \":0\"\n");
    EXPECT_NE(later->InitCheck(), B_OK);
    EXPECT_EQ(first->InitCheck(), B_OK);
    // A caller that does not look at InitCheck() must still get by: adding a view, showing,
    // locking and quitting all have to work on the failed window, which simply stays hidden.
    later->AddChild(new BView(later->Bounds(), "child", B_FOLLOW_ALL_SIDES, B_WILL_DRAW));
    later->Show();
    EXPECT_TRUE(later->IsHidden());
    ASSERT_TRUE(later->Lock());
    later->Quit();

    EXPECT_TRUE(first->Sync()) << "the first window goes on";
    first->Close();
}

TEST(WindowDeathTest, AFirstWindowTheDisplayWouldNotMakeEndsTheProgram)
{
    // In this style the child process runs the test program anew for this one test, so the window
    // made there really is the first and no threads of other tests are carried over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            kit::headless::FailWindowsWith("no visual");
            new BWindow(BRect(0, 0, 99, 99), "Log", B_DOCUMENT_WINDOW, 0);
        },
        testing::ExitedWithCode(1), "^kit_interface_tests: cannot create the window \"Log\": no visual\n$");
}

TEST(Window, CloseAsksQuitRequestedOnTheWindowThread)
{
    BApplication application("application/x-vnd.test-Probe");
    std::atomic<bool> deleted { false };
    Event threadEnded;
    TestWindow* window = new TestWindow();
    // Both pointers are set before Show(), while the window's loop is not yet running, so they
    // need no lock.
    window->fDeleted = &deleted;
    window->fThreadEnded = &threadEnded;
    RecordingView* view = new RecordingView(window->Bounds(), "view");
    window->AddChild(view);
    window->Show();

    window->fAllowQuit = false;
    window->PostMessage(B_QUIT_REQUESTED);
    // Getting an answer at all shows that the loop survived the refusal.
    ASSERT_TRUE(window->Sync());
    EXPECT_EQ(window->fQuitRequests, 1);
    EXPECT_TRUE(window->fClosingWhileAsked) << "closing while it decides";
    EXPECT_FALSE(window->IsClosing()) << "refused: open again";
    EXPECT_FALSE(deleted);
    EXPECT_EQ(application.CountWindows(), 1);

    window->fAllowQuit = true;
    window->PostMessage(B_QUIT_REQUESTED);
    // Once the request is granted the window may vanish at any moment, so it can be neither synced
    // nor locked. Waiting for its thread to end also keeps `deleted` and `threadEnded` alive for
    // as long as the window uses them.
    ASSERT_TRUE(threadEnded.Wait());
    EXPECT_EQ(application.CountWindows(), 0) << "unregistered once deleted";
    EXPECT_TRUE(deleted);
}

TEST(Window, PrimaryAsksTheOwningViewAndClipboardKeepsACopy)
{
    TestWindow* window = new TestWindow();
    RecordingView* view = new RecordingView(window->Bounds(), "view");
    window->AddChild(view);
    HeadlessWindow* backend = window->Headless();
    window->Show();

    // Held to the end, so the selection calls and the pastes run on this thread with nothing from
    // the window's loop in between.
    ASSERT_TRUE(window->Lock());
    view->fSelection = "first";
    kit::WindowAccess::ClaimPrimary(window, view);
    EXPECT_TRUE(backend->OwnsPrimary());
    view->fSelection = "changed later";
    EXPECT_EQ(backend->PastePrimary(), "changed later") << "asked when pasted, not copied when claimed";
    std::string copied = "copied text";
    kit::WindowAccess::SetClipboard(window, copied);
    // Editing the caller's string afterwards must not reach the clipboard, unlike the primary
    // selection above, where the later text is wanted.
    copied = "edited";
    EXPECT_EQ(backend->ClipboardText(), "copied text");

    backend->LoseSelection(kit::Selection::Primary);
    EXPECT_EQ(backend->PastePrimary(), "");
    // Claimed again because the loss above left no owner; otherwise the empty paste below would
    // prove nothing about detaching.
    kit::WindowAccess::ClaimPrimary(window, view);
    window->RemoveChild(view);
    EXPECT_EQ(backend->PastePrimary(), "") << "a detached view is forgotten";
    // RemoveChild() hands the view back to the caller, so the window will not delete it. The
    // window must have dropped its reference by now, or a later paste would ask a deleted view.
    delete view;
    window->Quit();
}

TEST(Window, PaintsAQuietLogAtOnceAndAStreamOnceAFrame)
{
    struct Case {
        const char* why;
        bigtime_t sinceLastFrame;
        int32 messages;
        bigtime_t delay;
    };
    // Times are in microseconds. Two messages wait until 4,000 after the last frame, hence 4,000 -
    // 1,000 = 3,000. Forty wait for a full frame, 16,667 - 1,000 = 15,667. Where that time has
    // already passed, the delay is 0, not negative.
    const Case cases[] = {
        { "a line after a quiet spell", 1'000'000, 1, 0 },
        { "a line 5 ms after the last", 5'000, 1, 0 },
        { "a second line soon after the last", 1'000, 2, 3'000 },
        { "a stream, a frame since the last", 16'667, 40, 0 },
        { "a stream, soon after the last", 1'000, 40, 15'667 },
        { "a stream, long after the last", 50'000, 3, 0 },
    };
    for (const Case& c : cases) {
        // The same case is put to the bare calculation and then to a pacer that counts the
        // messages itself; the two must agree. Times are passed in, so nothing sleeps.
        EXPECT_EQ(kit::FramePacer::FrameDelay(c.sinceLastFrame, c.messages), c.delay) << c.why;
        kit::FramePacer pacer;
        pacer.Painted(1'000'000);
        for (int32 i = 0; i < c.messages; i++)
            pacer.MessageHandled();
        EXPECT_EQ(pacer.DelayWhenDrained(1'000'000 + c.sinceLastFrame), c.delay) << c.why;
    }
}

// Messages that changed nothing shown (two Matches windows' feeds asking for newer text between two lines)
// do not make the next line of a trickle wait for a whole frame.
TEST(Window, MessagesThatPaintNothingLeaveATrickleATrickle)
{
    kit::FramePacer pacer;
    pacer.Painted(1'000'000);
    pacer.MessageHandled();
    pacer.MessageHandled();
    // Forgets the two messages handled so far, leaving one when the next line comes. With all
    // three counted it would be a stream and wait 16,667 - 5,000 = 11,667.
    pacer.DrainedWithNothingToPaint();
    pacer.MessageHandled();
    EXPECT_EQ(pacer.DelayWhenDrained(1'005'000), 0) << "the line 5 ms after the last is painted at once";
}

// A stream is gathered only while the window sleeps until its frame: then a post wakes it once many have
// come, and a trickle's next line still wakes it at once. Under load the connection is read, and a frame
// painted, once a frame; the clock is read every few messages.
TEST(Window, UnderAStreamPostsAreGatheredAndFramesComeOnTime)
{
    struct Case {
        const char* why;
        int32 messages; // since the last frame
        bool sleepsUntilFrame;
        bool gathers;
    };
    // Gathering needs both conditions: at least three messages since the last frame and a window
    // asleep until its next one. The second and last rows each meet just one of them.
    const Case cases[] = {
        { "a quiet window wakes for each post", 0, false, false },
        { "a trickle's line waiting for its spacing", 2, true, false },
        { "a stream of ten thousand a second, a frame's third line", 3, true, true },
        { "a flood", 300, true, true },
        { "a stream, but not asleep until a frame", 300, false, false },
    };
    for (const Case& c : cases) {
        kit::FramePacer pacer;
        pacer.Painted(0);
        for (int32 i = 0; i < c.messages; i++)
            pacer.MessageHandled();
        // Set after the messages are counted, as in a window that handles its queue and then goes
        // to sleep.
        pacer.SleepsUntilFrame(c.sleepsUntilFrame);
        if (c.gathers)
            EXPECT_GT(pacer.PostsBeforeWake(), 256) << c.why;
        else
            EXPECT_EQ(pacer.PostsBeforeWake(), 1) << c.why;
    }

    kit::FramePacer pacer;
    pacer.Painted(0);
    pacer.EventsRead(0);
    EXPECT_FALSE(pacer.FrameDueUnderLoad(16'000));
    EXPECT_TRUE(pacer.FrameDueUnderLoad(16'667));
    // The two checks bracket the moment when the connection is due for reading, somewhere after
    // 10,000 and by 20,000, without fixing its exact value.
    EXPECT_FALSE(pacer.EventsDueUnderLoad(10'000));
    EXPECT_TRUE(pacer.EventsDueUnderLoad(20'000));
    pacer.SleepsUntilFrame(true);
    // The same time that was due a moment ago no longer is: having slept until the frame, the
    // window first finishes the batch it woke for. PassEnded() lifts this.
    EXPECT_FALSE(pacer.FrameDueUnderLoad(16'667))
        << "the batch a stream brought for the frame is painted whole";
    pacer.PassEnded();
    EXPECT_TRUE(pacer.FrameDueUnderLoad(16'667)) << "one that goes on after it still gets its frames";
    pacer.SleepsUntilFrame(true);
    // The window is marked as sleeping again, which held the frame back before; 300 messages are
    // enough to override that, so a flood cannot postpone its own frame.
    for (int32 i = 0; i < 300; i++)
        pacer.MessageHandled();
    EXPECT_TRUE(pacer.FrameDueUnderLoad(16'667)) << "a flood's frame is painted on time, part-way or not";
    pacer.Painted(16'667);
    // Frames are timed from the last paint: 20,000 - 16,667 = 3,333, far short of a frame.
    EXPECT_FALSE(pacer.FrameDueUnderLoad(20'000));
    int32 readings = 0;
    for (int32 i = 0; i < 64; i++) {
        pacer.MessageHandled();
        readings += pacer.ClockDue() ? 1 : 0;
    }
    // One reading for every eight messages: 64 / 8 = 8, wherever in its cycle the count stood when
    // the loop began.
    EXPECT_EQ(readings, 8);
}
