// A text view in a real (headless) window: selecting, copying, scrolling and the scroll bars, driven by the
// same input messages the display posts.

#include <AppDefs.h>
#include <Message.h>
#include <ScrollBar.h>
#include <TextView.h>
#include <Window.h>

#include "HeadlessWindow.h"
#include "InputEvents.h"
#include "LooperSync.h"
#include "Patience.h"
#include "WindowAccess.h"
#include "WordCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using kit::test::HeadlessWindow;
using namespace kit::test::input;

namespace {

const uint32 kMsgLine = FourCC("line"); // "text", added at the end with a "\n", as the log window does
const uint32 kMsgLook = FourCC("look"); // the window notes where the view and its bar stand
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
        if (fSync.Handle(message))
            return;
        if (message->what == kMsgLine) {
            const char* text = message->FindString("text");
            fText->Insert(fText->TextLength(), text, int32(strlen(text)));
            fText->Insert(fText->TextLength(), "\n", 1);
            return;
        }
        if (message->what == kMsgLook) {
            float min = 0;
            fVertical->GetRange(&min, &fLookedMax);
            fLookedTop = fText->Bounds().top;
            return;
        }
        BWindow::MessageReceived(message);
    }

    // Waits until everything posted so far has been handled.
    bool Sync() { return fSync.Sync(this); }

    BTextView* fText;
    BScrollBar* fVertical;
    BScrollBar* fHorizontal;
    // What the last kMsgLook saw, for reading with the window locked.
    float fLookedTop = -1;
    float fLookedMax = -1;

private:
    kit::test::LooperSync fSync;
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

    void Post(const BMessage& message) { fWindow->PostMessage(&message); }

    // Each press says how many clicks it makes: presses in quick succession count only as the test says.
    void Down(BPoint where, int32 clicks = 1, int32 modifiers = 0, int32 buttons = B_PRIMARY_MOUSE_BUTTON)
    {
        Post(MouseDown(where, { .buttons = buttons, .modifiers = modifiers, .clicks = clicks }));
    }

    // The pointer moves with the primary button still down.
    void MoveHeld(BPoint where) { Post(MouseMoved(where, B_PRIMARY_MOUSE_BUTTON)); }

    void Up(BPoint where) { Post(MouseUp(where)); }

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

    void Key(const std::string& bytes, int32 modifiers, int32 key) { Post(KeyDown(bytes, modifiers, key)); }

    // A key that types no character: its code in both "bytes" and "key".
    void Move(char code, int32 modifiers = 0) { Post(KeyDown(code, modifiers)); }

    void Wheel(float dx, float dy, int32 modifiers = 0)
    {
        Post(WheelChanged(BPoint(50, 50), dx, dy, modifiers));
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

    // The same lines as messages to the window, handled as the log window handles its lines: a run of them
    // is one pass for the text view.
    void PostLines(int count, int length = 20)
    {
        BMessage line(kMsgLine);
        line.AddString("text", std::string(size_t(length), 'x').c_str());
        for (int i = 0; i < count; i++)
            fWindow->PostMessage(&line);
    }

    // The ways lines reach the text view, for the cases that must hold for both.
    struct Arrival {
        const char* how;
        void (TextViewGestures::*add)(int count, int length);
    };
    static constexpr Arrival kArrivals[] = {
        { "appended with the window locked", &TextViewGestures::AppendLines },
        { "posted to the window", &TextViewGestures::PostLines },
    };
    void AddLines(const Arrival& arrival, int count, int length = 20) { (this->*arrival.add)(count, length); }

    // Where the view is, once everything posted so far has been handled.
    struct Place {
        BPoint leftTop;
        bool following;
        float max; // the vertical bar's maximum: the top of the view at the end
    };
    Place Where()
    {
        EXPECT_TRUE(fWindow->Sync());
        fWindow->Lock();
        float min = 0;
        float max = 0;
        fWindow->fVertical->GetRange(&min, &max);
        Place place { fWindow->fText->Bounds().LeftTop(), fWindow->fText->IsFollowing(), max };
        fWindow->Unlock();
        return place;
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

TEST_F(TextViewGestures, ADoubleClickTakesALogReadersWord)
{
    for (const WordCase& c : kWordCases) {
        fWindow->Lock();
        fWindow->fText->SetText((std::string(c.line) + "\n").c_str());
        fWindow->Unlock();
        Click(Cell(c.at, 0), 2);
        EXPECT_EQ(Selection(), c.word) << c.line << " at " << c.at;
    }
}

TEST_F(TextViewGestures, ShiftClickExtendsTheSelection)
{
    Click(Cell(6, 0));
    Click(BPoint(6 * kAdvance, kLineHeight + 5), 1, B_SHIFT_KEY);
    EXPECT_EQ(Selection(), "beta 10.0.0.1:514\nsecond");
    Click(BPoint(0, 5), 1, B_SHIFT_KEY); // before the anchor: extends the other way from it
    EXPECT_EQ(Selection(), "alpha ");

    // After a double or triple click the word or line picked stays whole, and the extension goes by the same
    // unit; a selection made by keys or by Select extends by characters again.
    struct Case {
        const char* why;
        std::function<void()> select;
        BPoint shiftClick;
        const char* selected;
    };
    const Case cases[] = {
        { "a line, then a later line", [&] { Click(Cell(8, 0), 3); }, Cell(2, 1),
            "alpha beta 10.0.0.1:514\nsecond line\n" },
        { "a line, then an earlier one", [&] { Click(Cell(2, 1), 3); }, Cell(8, 0),
            "alpha beta 10.0.0.1:514\nsecond line\n" },
        { "a word, then a later word", [&] { Click(Cell(7, 0), 2); }, Cell(2, 1),
            "beta 10.0.0.1:514\nsecond" },
        { "a word, then an earlier word", [&] { Click(Cell(14, 0), 2); }, Cell(7, 0), "beta 10.0.0.1:514" },
        { "a line, then Select",
            [&] {
                Click(Cell(8, 0), 3);
                ASSERT_TRUE(fWindow->Sync());
                fWindow->Lock();
                fWindow->fText->Select(int64(6), int64(8));
                fWindow->Unlock();
            },
            Cell(2, 1), "beta 10.0.0.1:514\nse" },
    };
    for (const Case& c : cases) {
        c.select();
        Click(c.shiftClick, 1, B_SHIFT_KEY);
        EXPECT_EQ(Selection(), c.selected) << c.why;
    }
}

TEST_F(TextViewGestures, SelectAllAndCopy)
{
    const int32 ctrl = B_CONTROL_KEY | B_COMMAND_KEY;
    struct Case {
        const char* why;
        std::string bytes;
        int32 modifiers;
        int32 key;
    };
    const Case selectAll[] = {
        { "Ctrl+A as a letter", "a", ctrl, 'a' },
        { "Ctrl+A as a control byte", "\x01", B_CONTROL_KEY, 'a' },
        { "Shift+Ctrl+A", "A", ctrl | B_SHIFT_KEY, 'A' },
    };
    for (const Case& c : selectAll) {
        Click(Cell(0, 0));
        Key(c.bytes, c.modifiers, c.key);
        EXPECT_EQ(Selection(), "alpha beta 10.0.0.1:514\nsecond line\nthird\n") << c.why;
    }
    const Case copy[] = {
        { "Ctrl+C", "c", ctrl, 'c' },
        { "Ctrl+Insert", std::string(1, B_INSERT), ctrl, B_INSERT },
    };
    const char* words[] = { "beta", "second" };
    for (size_t i = 0; i < std::size(copy); i++) {
        Click(i == 0 ? Cell(7, 0) : Cell(2, 1), 2);
        Key(copy[i].bytes, copy[i].modifiers, copy[i].key);
        ASSERT_TRUE(fWindow->Sync());
        EXPECT_EQ(Headless()->ClipboardText(), words[i]) << copy[i].why;
    }
    // Without Ctrl these keys are keys like any other: Home, Insert, and letters typed into a read-only log.
    const Case plain[] = {
        { "Home, byte 0x01 like Ctrl+A's", std::string(1, B_HOME), 0, B_HOME },
        { "Ctrl+Home", std::string(1, B_HOME), ctrl, B_HOME },
        { "Insert", std::string(1, B_INSERT), 0, B_INSERT },
        { "a", "a", 0, 'a' },
    };
    for (const Case& c : plain) {
        Key(c.bytes, c.modifiers, c.key);
        EXPECT_EQ(Selection(), "second") << c.why;
    }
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
    Post(KeyDown("z"));
    Post(KeyDown(B_BACKSPACE));
    Post(KeyDown(B_ENTER));
    ASSERT_TRUE(fWindow->Sync());
    fWindow->Lock();
    EXPECT_STREQ(fWindow->fText->Text(), "alpha beta 10.0.0.1:514\nsecond line\nthird\n");
    fWindow->Unlock();
}

TEST_F(TextViewGestures, KeysMoveTheViewAndSelectNothing)
{
    AppendLines(1000, 200);
    Move(B_HOME);
    Click(Cell(7, 0), 2); // "beta": no key below may select or deselect
    Move(B_END);
    const float page = 127 - kLineHeight;
    const float bottom = 1003 * kLineHeight - 127; // the newest line at the bottom edge
    struct Case {
        const char* why;
        char key;
        int32 modifiers;
        float left, top;
    };
    const Case cases[] = {
        { "Down from the end stays there", B_DOWN_ARROW, 0, 0, bottom },
        { "Home", B_HOME, 0, 0, 0 },
        { "Down a line", B_DOWN_ARROW, 0, 0, kLineHeight },
        { "Page Down", B_PAGE_DOWN, 0, 0, kLineHeight + page },
        { "Up a line", B_UP_ARROW, 0, 0, page },
        { "Page Up", B_PAGE_UP, 0, 0, 0 },
        { "Page Up past the top", B_PAGE_UP, 0, 0, 0 },
        { "Right a column", B_RIGHT_ARROW, 0, kAdvance, 0 },
        { "Left a column", B_LEFT_ARROW, 0, 0, 0 },
        { "Left past the first column", B_LEFT_ARROW, 0, 0, 0 },
        { "End", B_END, 0, 0, bottom },
        { "Ctrl+Home", B_HOME, B_CONTROL_KEY | B_COMMAND_KEY, 0, 0 },
        { "Ctrl+End", B_END, B_CONTROL_KEY | B_COMMAND_KEY, 0, bottom },
        { "Right, then End goes back to the first column", B_RIGHT_ARROW, 0, kAdvance, bottom },
        { "End", B_END, 0, 0, bottom },
    };
    for (const Case& c : cases) {
        Move(c.key, c.modifiers);
        Place place = Where();
        EXPECT_EQ(place.leftTop, BPoint(c.left, c.top)) << c.why;
        fWindow->Lock();
        EXPECT_EQ(fWindow->fVertical->Value(), c.top) << c.why << ": the bar follows";
        EXPECT_EQ(fWindow->fText->SelectedText(), "beta") << c.why;
        fWindow->Unlock();
    }
}

TEST_F(TextViewGestures, ShiftAndAMoveExtendTheSelectionFromTheCaret)
{
    fWindow->Lock();
    fWindow->fText->SetText("alpha beta\nsecond line\nab\nthe fourth line\n");
    fWindow->Unlock();
    struct Case {
        const char* why;
        char key;
        const char* selected;
    };
    const Case cases[] = {
        { "Right a character", B_RIGHT_ARROW, "b" },
        { "Down a line, in the same column", B_DOWN_ARROW, "beta\nsecond " },
        { "Down onto a short line: its end", B_DOWN_ARROW, "beta\nsecond line\nab" },
        { "Down past it, back in the column", B_DOWN_ARROW, "beta\nsecond line\nab\nthe fou" },
        { "Left a character", B_LEFT_ARROW, "beta\nsecond line\nab\nthe fo" },
        { "Up a line", B_UP_ARROW, "beta\nsecond line\nab" },
        { "Up again, the column kept", B_UP_ARROW, "beta\nsecond" },
        { "Up onto the anchor", B_UP_ARROW, "" },
        { "Up from the first line: its start", B_UP_ARROW, "alpha " },
        { "End, across the anchor", B_END, "beta\nsecond line\nab\nthe fourth line\n" },
        { "Home, across it again", B_HOME, "alpha " },
        { "Page Down: a page of lines, here the end", B_PAGE_DOWN,
            "beta\nsecond line\nab\nthe fourth line\n" },
    };
    Click(Cell(6, 0)); // the caret before "beta"
    for (const Case& c : cases) {
        Move(c.key, B_SHIFT_KEY);
        EXPECT_EQ(Selection(), c.selected) << c.why;
    }
    EXPECT_TRUE(Headless()->OwnsPrimary());

    // A word double-clicked anywhere in it has its caret at its end, and its start stays fixed.
    Click(Cell(8, 0), 2);
    ASSERT_EQ(Selection(), "beta");
    Move(B_RIGHT_ARROW, B_SHIFT_KEY);
    EXPECT_EQ(Selection(), "beta\n");
    Move(B_HOME, B_SHIFT_KEY);
    EXPECT_EQ(Selection(), "alpha ");
    // A drag made backwards has its caret at the start.
    Press(Cell(10, 1), 1, 0, Cell(7, 1));
    ASSERT_EQ(Selection(), "lin");
    Move(B_LEFT_ARROW, B_SHIFT_KEY);
    EXPECT_EQ(Selection(), " lin");
}

// Reading back, the caret (never drawn) is far away at the end: a Shift+key never takes the view there, it
// selects from the edge of what is in view that the move leaves from, and the view stays where it is.
TEST_F(TextViewGestures, ShiftAndAMoveFromACaretOutOfViewBeginAtTheEdgeInView)
{
    std::string text;
    std::vector<std::string> lines;
    for (int i = 0; i < 200; i++) {
        lines.push_back(
            std::string("L") + std::to_string(1000 + i) + " " + std::string(90, char('a' + i % 26)));
        text += lines.back() + "\n";
    }
    // Five columns to the right and two pages up from the end: lines 173 to 181 are wholly in view, and
    // columns 5 to 49.
    struct Case {
        const char* why;
        char key;
        std::string selected;
    };
    const Case cases[] = {
        { "Right: the top line's first character in view", B_RIGHT_ARROW, lines[173].substr(5, 1) },
        { "Down: from there a line down", B_DOWN_ARROW,
            lines[173].substr(5) + "\n" + lines[174].substr(0, 5) },
        { "Left: the bottom line's last character in view", B_LEFT_ARROW, lines[181].substr(49, 1) },
        { "Up: from there a line up", B_UP_ARROW, lines[180].substr(50) + "\n" + lines[181].substr(0, 50) },
    };
    for (const Case& c : cases) {
        fWindow->Lock();
        fWindow->fText->SetText(text.c_str());
        fWindow->Unlock();
        Move(B_END);
        for (int i = 0; i < 5; i++)
            Move(B_RIGHT_ARROW);
        Move(B_PAGE_UP);
        Move(B_PAGE_UP);
        Place before = Where();
        ASSERT_FALSE(before.following);
        Move(c.key, B_SHIFT_KEY);
        EXPECT_EQ(Selection(), c.selected) << c.why;
        Place after = Where();
        EXPECT_EQ(after.leftTop, before.leftTop) << c.why;
        EXPECT_FALSE(after.following) << c.why;
    }
}

TEST_F(TextViewGestures, WheelScrollsThreeLinesANotchAndShiftTurnsItSideways)
{
    AppendLines(100, 200);
    Move(B_HOME);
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
    EXPECT_EQ(max, 1003 * kLineHeight - 127); // 1003 lines: the empty one after the last "\n" is not shown
    EXPECT_FLOAT_EQ(fWindow->fVertical->Proportion(), 127 / (1003 * kLineHeight));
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
    EXPECT_EQ(max, 1003 * kLineHeight - 227);
    fWindow->fHorizontal->GetRange(&min, &max);
    EXPECT_EQ(max, 151 * kAdvance - 417);
    fWindow->Unlock();
}

TEST_F(TextViewGestures, DraggingTheThumbScrollsTheText)
{
    AppendLines(1000);
    Move(B_HOME);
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
    Move(B_HOME);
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

// Three million lines down, where the view's float coordinates count in fours: a triple click on the top
// row of the newest line takes that line, and the bar's arrow steps back exactly one line, which lands on
// the row above.
TEST_F(TextViewGestures, FarDownClicksAndArrowsAreExact)
{
    const int64 lines = 3000002;
    std::string text;
    for (int64 i = 0; i < lines; i++)
        text += std::to_string(i) + "\n";
    fWindow->Lock();
    fWindow->fText->SetText(text.c_str());
    fWindow->fText->SetFollowing(true);
    fWindow->Unlock();

    const float newestTop = 127 - kLineHeight;
    Click(BPoint(10, newestTop), 3);
    EXPECT_EQ(Selection(), std::to_string(lines - 1) + "\n");

    Click(BPoint(323, 5)); // the up arrow
    ASSERT_TRUE(fWindow->Sync());
    EXPECT_TRUE(PaintUntil([&] {
        for (const kit::test::DrawOperation& operation : Headless()->LastPaint()) {
            if (operation.kind == kit::test::DrawOperation::Text
                && operation.text == std::to_string(lines - 2))
                return operation.points[0].y == newestTop + 10;
        }
        return false;
    }));

    // A line down, back at the end, the whole text is painted again down to its bottom row (where the float
    // bounds end two rows short).
    int32 paints = Headless()->PaintCount();
    Move(B_DOWN_ARROW);
    ASSERT_TRUE(fWindow->Sync());
    ASSERT_TRUE(Headless()->WaitForPaintCount(paints + 1, kPatience));
    BRect painted = Headless()->PaintedAreas().back();
    EXPECT_EQ(painted | BRect(0, 0, 316, 126), painted);
}

TEST_F(TextViewGestures, DragHeldBelowTheTextKeepsScrollingAndSelecting)
{
    AppendLines(1000);
    Move(B_HOME);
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

// Starting at the end of a long log, each gesture either leaves the end in view, and the lines that arrive
// next keep it there, or holds the view where the gesture left it while they arrive.
TEST_F(TextViewGestures, FollowsExactlyWhileTheEndIsInView)
{
    AppendLines(1000, 200);
    const BPoint thumbAtEnd(323, 106); // the smallest thumb, at the bottom of the trough (14 to 112)
    const BPoint thumbRaised = thumbAtEnd - BPoint(0, 30);
    fWindow->Lock();
    BScrollBar* bar = fWindow->fVertical;
    float min, max;
    bar->GetRange(&min, &max);
    BRect thumb
        = kit::LayoutScrollBar(bar->Bounds(), B_VERTICAL, min, max, bar->Value(), bar->Proportion()).thumb;
    fWindow->Unlock();
    ASSERT_TRUE(thumb.Contains(thumbAtEnd - bar->Frame().LeftTop())) << "the thumb is elsewhere";
    auto setFollowing = [&](bool following) {
        fWindow->Lock();
        fWindow->fText->SetFollowing(following);
        fWindow->Unlock();
    };
    struct Case {
        const char* why;
        std::function<void()> gesture;
        bool follows;
    };
    const Case cases[] = {
        { "nothing done", [] {}, true },
        { "a click in the text", [&] { Click(Cell(3, 5)); }, true },
        { "a word selected", [&] { Click(Cell(3, 5), 2); }, true },
        { "the wheel up a notch", [&] { Wheel(0, -1); }, false },
        { "the wheel up, then down to the end",
            [&] {
                Wheel(0, -1);
                Wheel(0, 1);
            },
            true },
        { "a click, then the wheel up",
            [&] {
                Click(Cell(3, 5));
                Wheel(0, -1);
            },
            false },
        { "the wheel sideways", [&] { Wheel(1, 0); }, true },
        { "Up", [&] { Move(B_UP_ARROW); }, false },
        { "Page Up, then Page Down",
            [&] {
                Move(B_PAGE_UP);
                Move(B_PAGE_DOWN);
            },
            true },
        { "Home", [&] { Move(B_HOME); }, false },
        { "Home, then End",
            [&] {
                Move(B_HOME);
                Move(B_END);
            },
            true },
        { "Home, then Ctrl+End",
            [&] {
                Move(B_HOME);
                Move(B_END, B_CONTROL_KEY | B_COMMAND_KEY);
            },
            true },
        { "Right", [&] { Move(B_RIGHT_ARROW); }, true },
        { "Shift+Up, the caret out of view: selecting at the end", [&] { Move(B_UP_ARROW, B_SHIFT_KEY); },
            true },
        { "Shift+Home, to the top", [&] { Move(B_HOME, B_SHIFT_KEY); }, false },
        { "the thumb dragged up", [&] { Press(thumbAtEnd, 1, 0, thumbRaised); }, false },
        { "the thumb dragged up, then to the bottom",
            [&] {
                Press(thumbAtEnd, 1, 0, thumbRaised);
                Press(thumbRaised, 1, 0, BPoint(323, 300));
            },
            true },
        { "the bar's up arrow", [&] { Click(BPoint(323, 5)); }, false },
        { "the trough above the thumb", [&] { Click(BPoint(323, 40)); }, false },
        { "a drag past the top of the text", [&] { Press(Cell(3, 5), 1, 0, BPoint(20, -20)); }, false },
        { "held by the program at the end", [&] { setFollowing(false); }, false },
        { "held at the end, then the wheel down",
            [&] {
                setFollowing(false);
                Wheel(0, 1);
            },
            true },
        { "held at the end, then End",
            [&] {
                setFollowing(false);
                Move(B_END);
            },
            true },
        { "held at the end, then Right",
            [&] {
                setFollowing(false);
                Move(B_RIGHT_ARROW);
            },
            false },
    };
    for (const Arrival& arrival : kArrivals) {
        for (const Case& c : cases) {
            setFollowing(true);
            fWindow->Lock();
            fWindow->fText->ScrollTo(BPoint(0, fWindow->fText->Bounds().top));
            fWindow->Unlock();
            c.gesture();
            Place before = Where();
            AddLines(arrival, 100);
            Place after = Where();
            EXPECT_EQ(after.following, c.follows) << c.why << ", lines " << arrival.how;
            if (c.follows)
                EXPECT_EQ(after.leftTop, BPoint(before.leftTop.x, after.max))
                    << c.why << ", lines " << arrival.how << ": only vertically";
            else
                EXPECT_EQ(after.leftTop, before.leftTop) << c.why << ", lines " << arrival.how;
        }
    }
}

// A reader who zooms keeps their place: the line at the top stays there and the column at the left too, or,
// following, the end stays in view and new lines keep coming into it.
TEST_F(TextViewGestures, ZoomingKeepsTheTopLineOrTheEnd)
{
    AppendLines(1000, 200);
    struct Case {
        const char* why;
        bool following; // else held with line 200 at the top, column 3 at the left
        std::vector<float> sizes;
    };
    const Case cases[] = {
        { "held, larger", false, { 18 } },
        { "held, smaller", false, { 6 } },
        { "held, larger then back", false, { 12, 18, kit::kDefaultFontSize } },
        { "following, larger", true, { 18 } },
        { "following, smaller", true, { 6 } },
    };
    for (const Case& c : cases) {
        fWindow->Lock();
        BTextView* text = fWindow->fText;
        text->SetFontSize(kit::kDefaultFontSize);
        if (c.following)
            text->SetFollowing(true);
        else
            text->ScrollTo(BPoint(3 * text->CharWidth(), 200 * text->LineHeight()));
        for (float size : c.sizes)
            text->SetFontSize(size);
        EXPECT_EQ(text->FontSize(), c.sizes.back()) << c.why;
        EXPECT_EQ(text->IsFollowing(), c.following) << c.why;
        if (!c.following) {
            EXPECT_EQ(text->Bounds().top, 200 * text->LineHeight()) << c.why;
            EXPECT_EQ(text->Bounds().left, std::round(3 * text->CharWidth())) << c.why << ": whole units";
        }
        fWindow->Unlock();
        if (!c.following)
            continue;
        AppendLines(10);
        Place after = Where();
        EXPECT_TRUE(after.following) << c.why;
        EXPECT_EQ(after.leftTop.y, after.max) << c.why << ": the end in view";
    }
}

TEST_F(TextViewGestures, AButtonHeldInTheTextKeepsItStillUntilReleased)
{
    struct Case {
        const char* why;
        uint32 release; // the message that tells the view the button is up
    };
    const Case cases[] = {
        { "released", B_MOUSE_UP },
        { "released where the window could not hear it: the next motion has no button", B_MOUSE_MOVED },
    };
    AppendLines(1000);
    for (const Arrival& arrival : kArrivals)
        for (const Case& c : cases) {
            Down(Cell(2, 4));
            MoveHeld(Cell(8, 4));
            Place pressed = Where();
            std::string selected = Selection();
            EXPECT_EQ(selected, "xxxxxx") << c.why;
            AddLines(arrival, 100);
            Place held = Where();
            EXPECT_EQ(held.leftTop, pressed.leftTop) << c.why << ": the text stays under the pointer";
            EXPECT_TRUE(held.following) << c.why;

            Post(c.release == B_MOUSE_UP ? MouseUp(Cell(8, 4)) : MouseMoved(Cell(8, 4)));
            Place released = Where();
            EXPECT_EQ(released.leftTop.y, released.max) << c.why << ": caught up";
            EXPECT_TRUE(released.following) << c.why;
            EXPECT_EQ(Selection(), selected) << c.why;
            if (c.release == B_MOUSE_MOVED)
                Up(Cell(8, 4)); // the window still waits for the button to come up
        }
}

TEST_F(TextViewGestures, TheSelectionStaysOnItsBytesWhileLinesArrive)
{
    Click(Cell(7, 0), 2);
    ASSERT_EQ(Selection(), "beta");
    AppendLines(500);
    EXPECT_EQ(Selection(), "beta");
    PostLines(500);
    EXPECT_EQ(Selection(), "beta");
    Key("c", B_CONTROL_KEY | B_COMMAND_KEY, 'c');
    ASSERT_TRUE(fWindow->Sync());
    EXPECT_EQ(Headless()->ClipboardText(), "beta");

    // Extended to the end, it keeps that end: what arrives later does not join it.
    Move(B_END, B_SHIFT_KEY);
    std::string toTheEnd = Selection();
    AppendLines(5); // the caret, where the selection ends, still in view
    EXPECT_EQ(Selection(), toTheEnd);
    // And extends on from there, from the same fixed end.
    Move(B_UP_ARROW, B_SHIFT_KEY);
    std::string lessALine = toTheEnd.substr(0, toTheEnd.size() - 21);
    EXPECT_EQ(Selection(), lessALine);
}

// While held, lines arriving below the view paint nothing of the text, however fast they come: only the
// vertical bar shows the log growing.
TEST_F(TextViewGestures, LinesArrivingWhileHeldPaintNothingOfTheText)
{
    const BRect textArea(0, 0, 316, 126);
    const BRect marker(329, 139, 329, 139); // the free corner
    // Paints the marker: everything invalid until now is painted by then.
    auto paintMarker = [&] {
        fWindow->Lock();
        int32 paints = Headless()->PaintCount();
        kit::WindowAccess::InvalidateRect(fWindow, marker);
        fWindow->Unlock();
        EXPECT_TRUE(Headless()->WaitForPaintCount(paints + 1, kPatience));
    };
    // A hundred thousand lines, a hundred at a time, while the window goes on painting.
    const Arrival* arrival = nullptr;
    auto flood = [&] {
        std::thread appender([&] {
            for (int i = 0; i < 1000; i++)
                AddLines(*arrival, 100);
        });
        appender.join();
    };
    struct Case {
        const char* why;
        std::function<void()> hold;
    };
    const Case cases[] = {
        { "held at the top", [&] { Move(B_HOME, B_CONTROL_KEY | B_COMMAND_KEY); } },
        { "held in the middle, scrolled sideways",
            [&] {
                for (int i = 0; i < 40; i++)
                    Move(B_PAGE_UP);
                Move(B_RIGHT_ARROW);
            } },
        { "held by the program at the end",
            [&] {
                fWindow->Lock();
                fWindow->fText->SetFollowing(false);
                fWindow->Unlock();
            } },
    };
    AppendLines(1000, 200);
    for (const Arrival& how : kArrivals)
        for (const Case& c : cases) {
            arrival = &how;
            Move(B_END);
            ASSERT_TRUE(fWindow->Sync());
            c.hold();
            Place before = Where();
            paintMarker();
            int32 paints = Headless()->PaintCount();
            flood();
            paintMarker();
            Place after = Where();
            EXPECT_EQ(after.leftTop, before.leftTop) << c.why;
            EXPECT_FALSE(after.following) << c.why;
            std::vector<BRect> areas = Headless()->PaintedAreas();
            ASSERT_GT(areas.size(), size_t(paints)) << c.why;
            for (size_t i = size_t(paints); i < areas.size(); i++)
                EXPECT_FALSE((areas[i] & textArea).IsValid()) << c.why << ": paint " << i;
        }
}

// The lines of a flood are settled once per pass, and never seen unsettled: a thread that locks the window
// between two lines finds the bar's range, the view's place and following as every line had been settled.
TEST_F(TextViewGestures, AnotherThreadNeverSeesTheLogUnsettled)
{
    const int kLines = 20000;
    const float kVisibleHeight = 127;
    // Read before the first line is posted: the window may take some before this thread gets the lock.
    fWindow->Lock();
    int64 expectedLength = fWindow->fText->TextLength() + int64(kLines) * 21;
    fWindow->Unlock();
    std::thread poster([&] { PostLines(kLines); });
    bigtime_t deadline = system_time() + kPatience;
    int64 length = 0;
    while (length < expectedLength && system_time() < deadline) {
        fWindow->Lock();
        BTextView* text = fWindow->fText;
        length = text->TextLength();
        float min = 0;
        float max = 0;
        fWindow->fVertical->GetRange(&min, &max);
        // Every line is shown but the empty one after the last "\n".
        float extent = float(text->CountLines() - 1) * kLineHeight;
        EXPECT_EQ(max, std::max(0.0f, extent - kVisibleHeight)) << "after " << length << " bytes";
        EXPECT_TRUE(text->IsFollowing());
        EXPECT_EQ(text->Bounds().top, max) << "after " << length << " bytes";
        fWindow->Unlock();
        if (HasFailure())
            break;
    }
    poster.join();
    EXPECT_EQ(length, expectedLength);
}

// A handler of another kind of message, right after a run of lines in the same batch, finds them settled
// although it asks nothing of the text view that would settle it.
TEST_F(TextViewGestures, AMessageOfAnotherKindFindsTheLinesBeforeItSettled)
{
    fWindow->Lock(); // the lines and the look then come in one batch
    PostLines(300);
    fWindow->PostMessage(kMsgLook);
    fWindow->Unlock();
    ASSERT_TRUE(fWindow->Sync());
    fWindow->Lock();
    float extent = float(fWindow->fText->CountLines() - 1) * kLineHeight;
    EXPECT_EQ(fWindow->fLookedMax, extent - 127);
    EXPECT_EQ(fWindow->fLookedTop, fWindow->fLookedMax);
    fWindow->Unlock();
}

// While the view holds, a sign at its bottom counts the lines that arrived below it, and the paints it
// takes stay inside the sign: the text above does not move. A click on it, or End, follows again and it
// goes; lines that arrive while the view follows raise none.
TEST_F(TextViewGestures, ASignCountsTheLinesArrivedBelowWhileHeld)
{
    const BRect textArea(0, 0, 316, 126);
    auto newLines = [&] {
        EXPECT_TRUE(fWindow->Sync());
        fWindow->Lock();
        int64 count = fWindow->fText->NewLinesBelow();
        BRect sign = fWindow->fText->NewLinesSignFrame();
        fWindow->Unlock();
        EXPECT_EQ(sign.IsValid(), count > 0);
        return count;
    };
    auto signDrawn = [&](const std::string& text) {
        return PaintUntil([&] {
            for (const kit::test::DrawOperation& operation : Headless()->LastPaint()) {
                if (operation.kind == kit::test::DrawOperation::Text && operation.text == text)
                    return true;
            }
            return false;
        });
    };
    // Paints a corner outside the text: everything invalid until now is painted by then.
    auto paintMarker = [&] {
        fWindow->Lock();
        int32 paints = Headless()->PaintCount();
        kit::WindowAccess::InvalidateRect(fWindow, BRect(329, 139, 329, 139));
        fWindow->Unlock();
        EXPECT_TRUE(Headless()->WaitForPaintCount(paints + 1, kPatience));
    };
    fWindow->Lock();
    fWindow->fText->SetShowsNewLines(true);
    fWindow->Unlock();
    AppendLines(100);
    EXPECT_EQ(newLines(), 0) << "following";

    for (const Arrival& how : kArrivals) {
        Move(B_END);
        Move(B_HOME);
        Place before = Where();
        EXPECT_EQ(newLines(), 0) << how.how << ": held, nothing new yet";
        paintMarker();
        int32 paints = Headless()->PaintCount();
        AddLines(how, 1204);
        EXPECT_EQ(newLines(), 1204) << how.how;
        EXPECT_TRUE(signDrawn("1,204 new lines below")) << how.how;
        fWindow->Lock();
        BRect sign = fWindow->fText->NewLinesSignFrame();
        fWindow->Unlock();
        EXPECT_TRUE((sign & textArea) == sign) << how.how << ": the sign lies in the text area";
        EXPECT_GT(sign.top, textArea.bottom - 3 * kLineHeight) << how.how << ": at its bottom";
        std::vector<BRect> areas = Headless()->PaintedAreas();
        for (size_t i = size_t(paints); i < areas.size(); i++)
            EXPECT_EQ(areas[i] & textArea & sign, areas[i] & textArea) << how.how << ": paint " << i;
        EXPECT_EQ(Where().leftTop, before.leftTop) << how.how;

        // A line more: one more counted.
        AddLines(how, 1);
        EXPECT_EQ(newLines(), 1205) << how.how;
        Click(BPoint((sign.left + sign.right) / 2, (sign.top + sign.bottom) / 2));
        EXPECT_TRUE(Where().following) << how.how << ": a click on the sign follows";
        EXPECT_EQ(Where().leftTop.y, Where().max) << how.how;
        EXPECT_EQ(newLines(), 0) << how.how;
        EXPECT_EQ(Selection(), "") << how.how << ": the click selected nothing";
        AddLines(how, 30);
        EXPECT_EQ(newLines(), 0) << how.how << ": following";

        // Held by the program at the end, as after a search: the lines below are counted; End follows.
        fWindow->Lock();
        fWindow->fText->SetFollowing(false);
        fWindow->Unlock();
        AddLines(how, 1);
        EXPECT_EQ(newLines(), 1) << how.how;
        EXPECT_TRUE(signDrawn("1 new line below")) << how.how;
        Move(B_END);
        EXPECT_EQ(newLines(), 0) << how.how << ": End follows";
    }

    // Scrolled down into the new lines, those in view or above it are no longer new; the lines that were
    // below the view when it began to hold never were.
    Move(B_END);
    Move(B_PAGE_UP);
    Move(B_PAGE_UP);
    Where();
    AppendLines(50);
    EXPECT_EQ(newLines(), 50);
    for (int i = 0; i < 4; i++)
        Move(B_PAGE_DOWN);
    Where();
    fWindow->Lock();
    int64 last = 0;
    fWindow->fText->GetVisibleLines(nullptr, &last);
    int64 lines = fWindow->fText->CountLines() - 1;
    fWindow->Unlock();
    ASSERT_FALSE(Where().following);
    EXPECT_EQ(newLines(), lines - (last + 1));
    EXPECT_LT(newLines(), 50);
}

// While the text is empty the hint shows in the middle of the view, in the quiet grey, and goes with the
// first line; it is never text.
TEST_F(TextViewGestures, AnEmptyViewShowsItsHintUntilTheFirstLine)
{
    const std::string hint = "Listening on UDP port 514";
    auto hintDrawn = [&] {
        for (const kit::test::DrawOperation& operation : Headless()->LastPaint()) {
            if (operation.kind == kit::test::DrawOperation::Text && operation.text == hint)
                return true;
        }
        return false;
    };
    fWindow->Lock();
    fWindow->fText->SetText("");
    fWindow->fText->SetEmptyHint(hint.c_str());
    fWindow->Unlock();
    EXPECT_TRUE(PaintUntil(hintDrawn));
    fWindow->Lock();
    EXPECT_EQ(fWindow->fText->TextLength(), 0);
    EXPECT_EQ(fWindow->fText->CountLines(), 1);
    fWindow->fText->SelectAll();
    EXPECT_EQ(fWindow->fText->SelectedText(), "");
    fWindow->Unlock();

    PostLines(1);
    EXPECT_TRUE(PaintUntil([&] {
        for (const kit::test::DrawOperation& operation : Headless()->LastPaint()) {
            if (operation.kind == kit::test::DrawOperation::Text && operation.text == hint)
                return false;
        }
        return Headless()->LastPaint().size() > 0;
    }));
    int32 paints = Headless()->PaintCount();
    fWindow->Lock();
    kit::WindowAccess::InvalidateRect(fWindow, BRect(0, 0, 316, 126));
    fWindow->Unlock();
    ASSERT_TRUE(Headless()->WaitForPaintCount(paints + 1, kPatience));
    EXPECT_FALSE(hintDrawn()) << "gone with the first line";
}
