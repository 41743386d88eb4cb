// A text view in a real (headless) window: selecting, copying, scrolling and the scroll bars, driven by the
// same input messages the display posts.

#include <AppDefs.h>
#include <Message.h>
#include <ScrollBar.h>
#include <TextView.h>
#include <Window.h>

#include "HeadlessWindow.h"
#include "Patience.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

using kit::test::HeadlessWindow;

namespace {

const uint32 kMsgSync = FourCC("sync");
const float kLineHeight = 13; // the headless font
const float kAdvance = 7;

// A window holding a read-only text view (0, 0, 316, 126) and its two bars, as the log window does.
class LogWindow : public BWindow {
public:
    LogWindow()
        : BWindow(BRect(10, 175, 340, 315), "Test", B_DOCUMENT_WINDOW, 0)
    {
        BRect textRect(0, 0, 316, 126);
        fText = new BTextView(textRect, "text", textRect, B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
        fText->MakeEditable(false);
        fText->MakeResizable(true);
        AddChild(fText);
        fVertical = new BScrollBar(BRect(317, 0, 330, 126), "v", fText, 0, 674, B_VERTICAL);
        AddChild(fVertical);
        fHorizontal = new BScrollBar(BRect(0, 127, 316, 140), "h", fText, 0, 484, B_HORIZONTAL);
        AddChild(fHorizontal);
    }

    void MessageReceived(BMessage* message) override
    {
        if (message->what != kMsgSync) {
            BWindow::MessageReceived(message);
            return;
        }
        std::lock_guard guard(fSyncLock);
        fSynced = message->GetInt32("n", 0);
        fSyncChanged.notify_all();
    }

    // Waits until everything posted so far has been handled.
    bool Sync()
    {
        BMessage sync(kMsgSync);
        sync.AddInt32("n", ++fSyncSent);
        PostMessage(&sync);
        std::unique_lock guard(fSyncLock);
        return fSyncChanged.wait_for(
            guard, std::chrono::microseconds(kPatience), [&] { return fSynced >= fSyncSent; });
    }

    BTextView* fText;
    BScrollBar* fVertical;
    BScrollBar* fHorizontal;

private:
    std::mutex fSyncLock;
    std::condition_variable fSyncChanged;
    int32 fSynced = 0;
    int32 fSyncSent = 0;
};

class TextViewGestures : public testing::Test {
protected:
    void SetUp() override
    {
        fWindow = new LogWindow();
        fWindow->fText->SetText("alpha beta 10.0.0.1:514\nsecond line\nthird\n");
        fWindow->Show();
    }
    void TearDown() override
    {
        if (fWindow->Lock())
            fWindow->Quit();
    }

    void Click(BPoint where, int32 clicks = 1, int32 modifiers = 0)
    {
        Press(where, clicks, modifiers, where);
    }

    void Press(BPoint down, int32 clicks, int32 modifiers, BPoint up)
    {
        Down(down, clicks, modifiers);
        if (!(up == down))
            MoveHeld(up);
        Up(up);
    }

    void Down(BPoint where, int32 clicks = 1, int32 modifiers = 0, int32 buttons = B_PRIMARY_MOUSE_BUTTON)
    {
        BMessage message(B_MOUSE_DOWN);
        message.AddPoint("where", where);
        message.AddInt32("buttons", buttons);
        message.AddInt32("clicks", clicks);
        message.AddInt32("modifiers", modifiers);
        fWindow->PostMessage(&message);
    }

    // The pointer moves with the primary button still down.
    void MoveHeld(BPoint where)
    {
        BMessage moved(B_MOUSE_MOVED);
        moved.AddPoint("where", where);
        moved.AddInt32("buttons", B_PRIMARY_MOUSE_BUTTON);
        fWindow->PostMessage(&moved);
    }

    void Up(BPoint where)
    {
        BMessage release(B_MOUSE_UP);
        release.AddPoint("where", where);
        release.AddInt32("buttons", 0);
        fWindow->PostMessage(&release);
    }

    // Lets the window paint frame after frame until `reached`, asked with the window locked, holds; false
    // once patience has run out.
    bool PaintUntil(const std::function<bool()>& reached)
    {
        bigtime_t deadline = system_time() + kPatience;
        for (;;) {
            fWindow->Lock();
            bool done = reached();
            fWindow->Unlock();
            if (done)
                return true;
            bigtime_t left = deadline - system_time();
            if (left <= 0)
                return false;
            Headless()->WaitForPaintCount(Headless()->PaintCount() + 1, left);
        }
    }

    void Key(const std::string& bytes, int32 modifiers = 0, int32 key = 0)
    {
        BMessage message(B_KEY_DOWN);
        message.AddString("bytes", bytes);
        message.AddInt32("modifiers", modifiers);
        if (key != 0)
            message.AddInt32("key", key);
        fWindow->PostMessage(&message);
    }

    void Wheel(float dx, float dy, int32 modifiers = 0)
    {
        BMessage message(B_MOUSE_WHEEL_CHANGED);
        message.AddPoint("where", BPoint(50, 50));
        message.AddFloat("be:wheel_delta_x", dx);
        message.AddFloat("be:wheel_delta_y", dy);
        message.AddInt32("modifiers", modifiers);
        fWindow->PostMessage(&message);
    }

    // Where the middle of a character cell lies, in window (and view) coordinates.
    static BPoint Cell(int column, int line)
    {
        return BPoint(column * kAdvance + kAdvance / 2 - 1, line * kLineHeight + kLineHeight / 2);
    }

    std::string Selection()
    {
        EXPECT_TRUE(fWindow->Sync());
        fWindow->Lock();
        std::string text = fWindow->fText->SelectedText();
        fWindow->Unlock();
        return text;
    }

    void AppendLines(int count, int length = 20)
    {
        fWindow->Lock();
        for (int i = 0; i < count; i++) {
            std::string line(size_t(length), 'x');
            line += "\n";
            fWindow->fText->Insert(fWindow->fText->TextLength(), line.c_str(), int32(line.size()));
        }
        fWindow->Unlock();
    }

    HeadlessWindow* Headless() { return HeadlessWindow::Of(fWindow); }

    LogWindow* fWindow = nullptr;
};

} // namespace

TEST_F(TextViewGestures, ClickPlacesTheInsertionPointAndDragSelects)
{
    Click(Cell(6, 0));
    EXPECT_EQ(Selection(), "");
    fWindow->Lock();
    int64 start, end;
    fWindow->fText->GetSelection(&start, &end);
    fWindow->Unlock();
    EXPECT_EQ(start, 6);
    EXPECT_EQ(end, 6);

    Press(BPoint(6 * kAdvance, 5), 1, 0, BPoint(10 * kAdvance, 5));
    EXPECT_EQ(Selection(), "beta");
    EXPECT_TRUE(Headless()->OwnsPrimary());
    fWindow->Lock();
    EXPECT_EQ(Headless()->PastePrimary(), "beta");
    fWindow->Unlock();

    Press(BPoint(10 * kAdvance, 5), 1, 0, BPoint(0, kLineHeight + 5)); // backwards, onto the next line
    EXPECT_EQ(Selection(), " 10.0.0.1:514\n");
}

TEST_F(TextViewGestures, MultipleClicksSelectWordsAndLines)
{
    struct Case {
        const char* why;
        BPoint where;
        int32 clicks;
        const char* selected;
    };
    const Case cases[] = {
        { "a word", Cell(7, 0), 2, "beta" },
        { "an address is one word", Cell(14, 0), 2, "10.0.0.1:514" },
        { "the gap between words", Cell(5, 0), 2, " " },
        { "a line with its newline", Cell(3, 1), 3, "second line\n" },
        { "past the end of a line", Cell(30, 2), 3, "third\n" },
    };
    for (const Case& c : cases) {
        Click(c.where, c.clicks);
        EXPECT_EQ(Selection(), c.selected) << c.why;
    }
}

TEST_F(TextViewGestures, ShiftClickExtendsTheSelection)
{
    Click(Cell(6, 0));
    Click(BPoint(6 * kAdvance, kLineHeight + 5), 1, B_SHIFT_KEY);
    EXPECT_EQ(Selection(), "beta 10.0.0.1:514\nsecond");
    Click(BPoint(0, 5), 1, B_SHIFT_KEY); // before the anchor: extends the other way from it
    EXPECT_EQ(Selection(), "alpha ");
}

TEST_F(TextViewGestures, SelectAllAndCopy)
{
    struct Case {
        const char* why;
        std::string bytes;
        int32 modifiers;
        int32 key;
    };
    const Case cases[] = {
        { "Ctrl+A as a letter", "a", B_CONTROL_KEY | B_COMMAND_KEY, 'a' },
        { "Ctrl+A as a control byte", "\x01", B_CONTROL_KEY, 'a' },
    };
    for (const Case& c : cases) {
        Click(Cell(0, 0));
        Key(c.bytes, c.modifiers, c.key);
        EXPECT_EQ(Selection(), "alpha beta 10.0.0.1:514\nsecond line\nthird\n") << c.why;
    }
    Key("c", B_CONTROL_KEY | B_COMMAND_KEY, 'c');
    ASSERT_TRUE(fWindow->Sync());
    EXPECT_EQ(Headless()->ClipboardText(), "alpha beta 10.0.0.1:514\nsecond line\nthird\n");
}

TEST_F(TextViewGestures, CopiesASelectionOfSeveralMegabytes)
{
    AppendLines(50000, 119); // 6 MB
    Key("a", B_CONTROL_KEY | B_COMMAND_KEY, 'a');
    Key("c", B_CONTROL_KEY | B_COMMAND_KEY, 'c');
    ASSERT_TRUE(fWindow->Sync());
    std::string copied = Headless()->ClipboardText();
    EXPECT_EQ(copied.size(), 42u + 50000u * 120u);
    EXPECT_EQ(copied.substr(copied.size() - 4), "xxx\n");
}

TEST_F(TextViewGestures, OnlyThePrimaryButtonSelects)
{
    Click(Cell(7, 0), 2);
    Down(Cell(3, 1), 1, 0, B_TERTIARY_MOUSE_BUTTON);
    Up(Cell(3, 1));
    EXPECT_EQ(Selection(), "beta");
}

TEST_F(TextViewGestures, TypingChangesNothing)
{
    Click(Cell(0, 0));
    Key("z");
    Key(std::string(1, B_BACKSPACE));
    Key(std::string(1, B_ENTER));
    ASSERT_TRUE(fWindow->Sync());
    fWindow->Lock();
    EXPECT_STREQ(fWindow->fText->Text(), "alpha beta 10.0.0.1:514\nsecond line\nthird\n");
    fWindow->Unlock();
}

TEST_F(TextViewGestures, KeysScrollAndCtrlEndResumesFollowing)
{
    AppendLines(1000);
    const float page = 127 - kLineHeight;
    const float bottom = 1004 * kLineHeight - 127; // 1003 lines and the empty one after the last "\n"
    struct Case {
        const char* why;
        std::string bytes;
        int32 modifiers;
        float top;
    };
    const Case cases[] = {
        { "down a line", std::string(1, B_DOWN_ARROW), 0, kLineHeight },
        { "down a page", std::string(1, B_PAGE_DOWN), 0, kLineHeight + page },
        { "up a page", std::string(1, B_PAGE_UP), 0, kLineHeight },
        { "up past the top", std::string(1, B_PAGE_UP), 0, 0 },
        { "to the end", std::string(1, B_END), B_CONTROL_KEY, bottom },
        { "past the end", std::string(1, B_DOWN_ARROW), 0, bottom },
        { "back to the top", std::string(1, B_HOME), B_CONTROL_KEY, 0 },
    };
    for (const Case& c : cases) {
        Key(c.bytes, c.modifiers);
        ASSERT_TRUE(fWindow->Sync());
        fWindow->Lock();
        EXPECT_EQ(fWindow->fText->Bounds().top, c.top) << c.why;
        EXPECT_EQ(fWindow->fVertical->Value(), c.top) << c.why << ": the bar follows";
        fWindow->Unlock();
    }

    Key(std::string(1, B_END), B_CONTROL_KEY);
    ASSERT_TRUE(fWindow->Sync());
    fWindow->Lock();
    int64 start, end;
    fWindow->fText->GetSelection(&start, &end);
    EXPECT_EQ(start, fWindow->fText->TextLength()) << "Ctrl+End puts the insertion point at the end";
    EXPECT_EQ(end, fWindow->fText->TextLength());
    fWindow->Unlock();
}

TEST_F(TextViewGestures, WheelScrollsThreeLinesANotchAndShiftTurnsItSideways)
{
    AppendLines(100, 200);
    Wheel(0, 2);
    ASSERT_TRUE(fWindow->Sync());
    fWindow->Lock();
    EXPECT_EQ(fWindow->fText->Bounds().top, 6 * kLineHeight);
    fWindow->Unlock();

    Wheel(0, -1);
    Wheel(0, 1, B_SHIFT_KEY);
    ASSERT_TRUE(fWindow->Sync());
    fWindow->Lock();
    EXPECT_EQ(fWindow->fText->Bounds().LeftTop(), BPoint(3 * kAdvance, 3 * kLineHeight));
    EXPECT_EQ(fWindow->fHorizontal->Value(), 3 * kAdvance);
    fWindow->Unlock();
}

TEST_F(TextViewGestures, ScrollBarsFollowTheTextAndTheWindowSize)
{
    AppendLines(1000, 150);
    ASSERT_TRUE(fWindow->Sync());
    fWindow->Lock();
    float min, max, small, large;
    fWindow->fVertical->GetRange(&min, &max);
    EXPECT_EQ(max, 1004 * kLineHeight - 127);
    EXPECT_FLOAT_EQ(fWindow->fVertical->Proportion(), 127 / (1004 * kLineHeight));
    fWindow->fVertical->GetSteps(&small, &large);
    EXPECT_EQ(small, kLineHeight);
    EXPECT_EQ(large, 127 - kLineHeight);
    fWindow->fHorizontal->GetRange(&min, &max);
    EXPECT_EQ(max, 151 * kAdvance - 317); // the longest line and a caret's cell after it
    fWindow->Unlock();

    fWindow->ResizeTo(430, 240);
    ASSERT_TRUE(fWindow->Sync());
    fWindow->Lock();
    EXPECT_EQ(fWindow->fText->Frame(), BRect(0, 0, 416, 226));
    EXPECT_EQ(fWindow->fVertical->Frame(), BRect(417, 0, 430, 226));
    fWindow->fVertical->GetRange(&min, &max);
    EXPECT_EQ(max, 1004 * kLineHeight - 227);
    fWindow->fHorizontal->GetRange(&min, &max);
    EXPECT_EQ(max, 151 * kAdvance - 417);
    fWindow->Unlock();
}

TEST_F(TextViewGestures, DraggingTheThumbScrollsTheText)
{
    AppendLines(1000);
    Press(BPoint(323, 20), 1, 0, BPoint(323, 200)); // from the thumb at the top to past the bottom
    ASSERT_TRUE(fWindow->Sync());
    fWindow->Lock();
    float min, max;
    fWindow->fVertical->GetRange(&min, &max);
    EXPECT_EQ(fWindow->fVertical->Value(), max);
    EXPECT_EQ(fWindow->fText->Bounds().top, max);
    fWindow->Unlock();
}

TEST_F(TextViewGestures, HoldingAnArrowKeepsStepping)
{
    AppendLines(1000);
    const BPoint downArrow(323, 120);
    Down(downArrow);
    ASSERT_TRUE(fWindow->Sync());

    // The held arrow repaints itself every frame and steps once the repeat delay has passed.
    EXPECT_TRUE(PaintUntil([&] { return fWindow->fVertical->Value() >= 4 * kLineHeight; }));

    Up(downArrow);
    ASSERT_TRUE(fWindow->Sync());
    fWindow->Lock();
    float value = fWindow->fVertical->Value();
    EXPECT_EQ(fWindow->fText->Bounds().top, value);
    fWindow->Unlock();
    int32 paints = Headless()->PaintCount();
    EXPECT_FALSE(Headless()->WaitForPaintCount(paints + 4, 200000))
        << "released: the bar stops asking to be painted";
    fWindow->Lock();
    EXPECT_EQ(fWindow->fVertical->Value(), value);
    fWindow->Unlock();
}

TEST_F(TextViewGestures, DragHeldBelowTheTextKeepsScrollingAndSelecting)
{
    AppendLines(1000);
    const BPoint belowTheWindow(20, 200);
    Down(Cell(0, 0));
    MoveHeld(belowTheWindow);
    ASSERT_TRUE(fWindow->Sync());

    EXPECT_TRUE(PaintUntil([&] { return fWindow->fText->Bounds().top >= 5 * kLineHeight; }));

    Up(belowTheWindow);
    ASSERT_TRUE(fWindow->Sync());
    fWindow->Lock();
    int64 start, end;
    fWindow->fText->GetSelection(&start, &end);
    EXPECT_EQ(start, 0);
    // To the line under the pointer, wherever the scrolling left it.
    BPoint pointer(20, fWindow->fText->Bounds().top + 200);
    EXPECT_EQ(fWindow->fText->LineAt(end), fWindow->fText->LineAt(fWindow->fText->OffsetAt(pointer)));
    EXPECT_GE(fWindow->fText->LineAt(end), 5 + 200 / int64(kLineHeight));
    fWindow->Unlock();
}

// Lines appended out of sight cost no painting: nothing of the text is invalidated and the bar's thumb,
// already at its smallest and at the top, looks the same.
TEST_F(TextViewGestures, LinesAppendedOutOfSightPaintNothing)
{
    const BRect marker(
        329, 139, 329, 139); // the free corner: what a paint covers beyond it came from the lines
    // Paints the marker and returns the paint count from before: everything invalid until now is painted.
    auto paintMarker = [&] {
        fWindow->Lock();
        int32 paints = Headless()->PaintCount();
        fWindow->InvalidateRect(marker);
        fWindow->Unlock();
        EXPECT_TRUE(Headless()->WaitForPaintCount(paints + 1, kPatience));
        return paints;
    };
    AppendLines(1000);
    Key(std::string(1, B_HOME), B_CONTROL_KEY);
    ASSERT_TRUE(fWindow->Sync());
    paintMarker();

    int32 paints = Headless()->PaintCount();
    AppendLines(2000);
    paintMarker();
    std::vector<BRect> areas = Headless()->PaintedAreas();
    ASSERT_GT(areas.size(), size_t(paints));
    for (size_t i = size_t(paints); i < areas.size(); i++)
        EXPECT_EQ(areas[i], marker) << i;
}
