// The log window with a headless display: what each message does to the log, lines posted before the
// window is shown, lines the receiver lost, where lines go once a person has clicked or selected, following
// and holding, and closing.

#include "FindCoordinator.h"
#include "FindMessages.h"
#include "LooperSync.h"
#include "Syslog.h"
#include "View.h"
#include "Window.h"

#include <AppDefs.h>
#include <Application.h>
#include <HeadlessDisplay.h>
#include <InputEvents.h>
#include <Message.h>
#include <Patience.h>
#include <ScrollBar.h>
#include <TextView.h>
#include <Thread.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

using namespace kit::test::input;

namespace {

BMessage LogLine(const char* text)
{
    BMessage message(MSG_SYSLOG_LINE);
    message.AddString("log", text);
    return message;
}

class SyslogWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fApplication = new BApplication("application/x-vnd.kelvane-test");
        fWindow = new TSyslogWindow(BRect(10, 175, 340, 315));
        fText = fWindow->fView->fTextView;
    }

    void TearDown() override
    {
        // The window's own close protocol stops the receiver before the window goes away.
        if (fWindow != nullptr && fWindow->Lock()) {
            fWindow->QuitRequested();
            fWindow->Quit();
        }
        delete fApplication;
    }

    std::string Text()
    {
        std::string text;
        if (fWindow->Lock()) {
            text = fText->Text();
            fWindow->Unlock();
        }
        return text;
    }

    // Posts a marker line and waits for it, so that everything posted earlier has been handled.
    void Drain()
    {
        std::string marker = "<drained " + std::to_string(++fDrains) + ">\n";
        BMessage line = LogLine(marker.substr(0, marker.size() - 1).c_str());
        fWindow->PostMessage(&line);
        // Lines the window adds itself may follow it at once.
        ASSERT_TRUE(kit::test::WaitUntilLocked(
            fWindow, [&] { return strstr(fText->Text(), marker.c_str()) != nullptr; }))
            << "the log holds: " << Text();
    }

    // A shortcut posts its message to the window only when the window handles the key, which may be after a
    // marker posted just after the key: a second marker goes in behind that message.
    void DrainKeys()
    {
        Drain();
        Drain();
    }

    void Find(const char* text)
    {
        BMessage find = TFindCommand { TFindQuery { text, false, false }, 0 }.ToMessage();
        fWindow->PostMessage(&find);
    }

    void Click(BPoint where)
    {
        for (uint32 what : { B_MOUSE_DOWN, B_MOUSE_UP }) {
            BMessage message(what);
            message.AddPoint("where", where);
            message.AddInt32("buttons", what == B_MOUSE_DOWN ? B_PRIMARY_MOUSE_BUTTON : 0);
            message.AddInt32("clicks", 1);
            message.AddInt32("modifiers", 0);
            fWindow->PostMessage(&message);
        }
    }

    std::string StatusText()
    {
        std::string text;
        if (fWindow->Lock()) {
            text = fWindow->fFind->Status().Text();
            fWindow->Unlock();
        }
        return text;
    }

    int fDrains = 0;
    BApplication* fApplication = nullptr;
    TSyslogWindow* fWindow = nullptr;
    BTextView* fText = nullptr;
};

TEST_F(SyslogWindowTest, EachMessageAddsItsTextAndOneNewlineOrNothing)
{
    fWindow->Show();
    BMessage line = LogLine("<13>Dec 22 10:00:00 host tag: text ");
    fWindow->PostMessage(&line);
    BMessage noField(MSG_SYSLOG_LINE);
    fWindow->PostMessage(&noField);
    BMessage otherString(MSG_SYSLOG_LINE);
    otherString.AddString("text", "not a log field");
    fWindow->PostMessage(&otherString);
    fWindow->PostMessage(uint32(0x6F746872)); // 'othr'
    BMessage empty = LogLine("");
    fWindow->PostMessage(&empty);
    Drain();

    EXPECT_EQ(Text(), "<13>Dec 22 10:00:00 host tag: text \n\n<drained 1>\n");
}

// Lines the receiver could not post are reported with the next line that arrives, counted together.
TEST_F(SyslogWindowTest, LinesTheReceiverLostAreReportedBeforeTheNextLine)
{
    fWindow->Show();
    for (int64 lost : { 2, 1 }) {
        BMessage message(MSG_SYSLOG_LINES_LOST);
        message.AddInt64("lines", lost);
        fWindow->PostMessage(&message);
    }
    BMessage line = LogLine("after");
    fWindow->PostMessage(&line);
    Drain();

    EXPECT_EQ(Text(),
        "kelvane: 3 lines were dropped: there was not enough memory to keep them\nafter\n<drained 1>\n");
}

// Lines the system dropped before the receiver read them are said where they went missing: before the line
// whose datagram brought their count.
TEST_F(SyslogWindowTest, LinesTheSystemDroppedAreSaidWhereTheyWentMissing)
{
    fWindow->Show();
    for (auto [unread, text] : { std::pair<int64, const char*> { 3, "a" }, { 1, "b" } }) {
        BMessage message(MSG_SYSLOG_LINES_UNREAD);
        message.AddInt64("lines", unread);
        fWindow->PostMessage(&message);
        BMessage line = LogLine(text);
        fWindow->PostMessage(&line);
    }
    Drain();

    EXPECT_EQ(Text(),
        "kelvane: 3 lines were lost before they could be read: the system's receive buffer was full\na\n"
        "kelvane: 1 line was lost before it could be read: the system's receive buffer was full\nb\n"
        "<drained 1>\n");
}

TEST_F(SyslogWindowTest, LinesPostedBeforeShowAppearInOrder)
{
    std::string expected;
    for (int i = 0; i < 500; i++) {
        std::string text = "early " + std::to_string(i);
        BMessage line = LogLine(text.c_str());
        fWindow->PostMessage(&line);
        expected += text + "\n";
    }
    EXPECT_EQ(fText->TextLength(), 0);

    fWindow->Show();
    Drain();
    EXPECT_EQ(Text(), expected + "<drained 1>\n");
}

TEST_F(SyslogWindowTest, LinesGoAtTheEndWhereverThePersonHasClicked)
{
    fWindow->Show();
    for (const char* text : { "first", "second" }) {
        BMessage line = LogLine(text);
        fWindow->PostMessage(&line);
    }
    Drain();

    // Nobody has clicked: the caret stands at the end and moves with it.
    int64 start = -1, end = -1;
    ASSERT_TRUE(fWindow->Lock());
    fText->GetSelection(&start, &end);
    EXPECT_EQ(start, fText->TextLength());
    EXPECT_EQ(end, fText->TextLength());
    // A person selects "econ" in the second line.
    fText->Select(int64(7), int64(11));
    fWindow->Unlock();

    BMessage third = LogLine("third");
    fWindow->PostMessage(&third);
    Drain();

    EXPECT_EQ(Text(), "first\nsecond\n<drained 1>\nthird\n<drained 2>\n");
    ASSERT_TRUE(fWindow->Lock());
    fText->GetSelection(&start, &end);
    EXPECT_EQ(start, 7);
    EXPECT_EQ(end, 11);
    // A caret put at the end again stands after each new line.
    fText->Select(fText->TextLength(), fText->TextLength());
    fWindow->Unlock();

    BMessage fourth = LogLine("fourth");
    fWindow->PostMessage(&fourth);
    Drain();
    ASSERT_TRUE(fWindow->Lock());
    fText->GetSelection(&start, &end);
    EXPECT_EQ(start, fText->TextLength());
    EXPECT_EQ(end, fText->TextLength());
    fWindow->Unlock();
}

TEST_F(SyslogWindowTest, TheLogFollowsUntilThePersonScrollsAwayAndAgainBackAtTheEnd)
{
    auto post = [&](int count) {
        for (int i = 0; i < count; i++) {
            BMessage line = LogLine("a line of the log");
            fWindow->PostMessage(&line);
        }
        Drain();
    };
    // Where the view's top is, and the top it has at the end.
    auto place = [&] {
        float min = 0, max = 0;
        fWindow->fView->fVScrollBar->GetRange(&min, &max);
        return std::make_pair(fText->Bounds().top, max);
    };
    fWindow->Show();
    post(200);
    ASSERT_TRUE(fWindow->Lock());
    auto [top, end] = place();
    EXPECT_EQ(top, end) << "the newest line in view";
    EXPECT_GT(end, 0);
    fWindow->fView->fVScrollBar->SetValue(100); // the person drags the bar up to read
    fWindow->Unlock();

    post(50);
    ASSERT_TRUE(fWindow->Lock());
    std::tie(top, end) = place();
    EXPECT_EQ(top, 100) << "held where the person took it";
    EXPECT_FALSE(fText->IsFollowing());
    fWindow->fView->fVScrollBar->SetValue(end); // and back to the bottom
    fWindow->Unlock();

    post(50);
    ASSERT_TRUE(fWindow->Lock());
    std::tie(top, end) = place();
    EXPECT_EQ(top, end) << "following again";
    EXPECT_TRUE(fText->IsFollowing());
    fWindow->Unlock();
}

// However small a person makes the window, the text keeps a place of its own and each bar its two arrows and
// room for a thumb, beside the other bar and never over it.
TEST_F(SyslogWindowTest, AtItsSmallestTheTextAndTheBarsKeepClear)
{
    fWindow->Show();
    BMessage resized(B_WINDOW_RESIZED);
    resized.AddFloat("width", 3);
    resized.AddFloat("height", 3);
    fWindow->PostMessage(&resized);
    Drain();
    ASSERT_TRUE(fWindow->Lock());
    BRect text = fText->Frame();
    BRect vertical = fWindow->fView->fVScrollBar->Frame();
    BRect horizontal = fWindow->fView->fHScrollBar->Frame();
    fWindow->Unlock();
    EXPECT_TRUE(text.IsValid());
    EXPECT_FALSE(text.Intersects(vertical));
    EXPECT_FALSE(text.Intersects(horizontal));
    EXPECT_FALSE(vertical.Intersects(horizontal));
    EXPECT_GE(vertical.Height() + 1, 2 * kScrollBarSize + kit::kMinThumbLength);
    EXPECT_GE(horizontal.Width() + 1, 2 * kScrollBarSize + kit::kMinThumbLength);
}

// Ctrl with the keys that type "+", "-" and "0" zoom the log's text through the sizes a terminal offers; the
// same keys without Ctrl do nothing.
TEST_F(SyslogWindowTest, CtrlPlusMinusAndZeroZoomTheText)
{
    fWindow->Show();
    const int32 ctrl = B_COMMAND_KEY | B_CONTROL_KEY;
    struct Case {
        const char* why;
        const char* bytes;
        int32 modifiers;
        int32 times;
        float size; // afterwards
    };
    const Case cases[] = {
        { "Ctrl+plus", "+", ctrl, 1, 10 },
        { "Ctrl+Shift+= (plus on most layouts)", "+", ctrl | B_SHIFT_KEY, 1, 11 },
        { "Ctrl+=", "=", ctrl, 1, 12 },
        { "Ctrl+0", "0", ctrl, 1, kit::kDefaultFontSize },
        { "Ctrl+minus", "-", ctrl, 1, 8 },
        { "Ctrl+minus at the smallest", "-", ctrl, 10, 5 },
        { "Ctrl+plus at the largest", "+", ctrl, 30, 48 },
        { "plus alone", "+", 0, 1, 48 },
        { "Ctrl+0 again", "0", ctrl, 1, kit::kDefaultFontSize },
    };
    for (const Case& c : cases) {
        for (int32 i = 0; i < c.times; i++) {
            BMessage key = KeyDown(c.bytes, c.modifiers);
            fWindow->PostMessage(&key);
        }
        DrainKeys();
        ASSERT_TRUE(fWindow->Lock());
        EXPECT_EQ(fText->FontSize(), c.size) << c.why;
        fWindow->Unlock();
    }
}

// Ctrl and the wheel zoom as Ctrl+plus and Ctrl+minus do, a size a notch, and leave the log where it is; the
// wheel alone scrolls.
TEST_F(SyslogWindowTest, CtrlAndTheWheelZoomTheText)
{
    fWindow->Show();
    for (int i = 0; i < 100; i++) {
        BMessage line = LogLine(("line " + std::to_string(i)).c_str());
        fWindow->PostMessage(&line);
    }
    const int32 ctrl = B_COMMAND_KEY | B_CONTROL_KEY;
    struct Case {
        const char* why;
        float dy;
        int32 modifiers;
        float size; // afterwards
    };
    const Case cases[] = {
        { "Ctrl, the wheel up", -1, ctrl, 10 },
        { "again", -1, ctrl, 11 },
        { "Ctrl, the wheel down", 1, ctrl, 10 },
        { "the wheel alone", -1, 0, 10 },
    };
    for (const Case& c : cases) {
        BMessage wheel = WheelChanged(BPoint(100, 60), 0, c.dy, c.modifiers);
        fWindow->PostMessage(&wheel);
        Drain();
        ASSERT_TRUE(fWindow->Lock());
        EXPECT_EQ(fText->FontSize(), c.size) << c.why;
        EXPECT_EQ(fText->IsFollowing(), c.modifiers != 0) << c.why << ": only the wheel alone scrolls";
        fWindow->Unlock();
    }
}

// A Find window or a menu that cannot be had is missed, not fatal: the log goes on taking lines, and the
// next Ctrl+F tries again. A window the display would not make has said why on stderr; one whose thread the
// system has no room for is said in the log as well, where the person is looking.
TEST_F(SyslogWindowTest, AFindWindowOrMenuThatCannotOpenLeavesTheLogGoing)
{
    const BMessage find = KeyDown("f", B_COMMAND_KEY | B_CONTROL_KEY);
    const BMessage menu = FunctionKeyDown(B_F10_KEY, B_SHIFT_KEY);
    struct Case {
        const char* why;
        const BMessage& key;
        const char* display; // why the display refuses windows, or null
        const char* thread; // the thread that cannot start, or null
        const char* said; // on stderr
        const char* logged; // in the log, or null
    };
    const Case cases[] = {
        { "the display refuses the Find window", find, "cannot open display \":0\"", nullptr,
            "cannot create the window \"Find\": cannot open display \":0\"", nullptr },
        { "no room for the Find window's thread", find, nullptr, "Find",
            "kelvane: cannot open the Find window: not enough memory\n",
            "kelvane: cannot open the Find window: not enough memory\n" },
        { "no room for the menu's thread", menu, nullptr, "Log menu",
            "kelvane: cannot open the menu: not enough memory\n",
            "kelvane: cannot open the menu: not enough memory\n" },
    };
    fWindow->Show();
    for (const Case& c : cases) {
        if (c.display != nullptr)
            kit::headless::FailWindowsWith(c.display);
        if (c.thread != nullptr)
            kit::FailThreadStarts(B_NO_MEMORY, c.thread);
        testing::internal::CaptureStderr();
        fWindow->PostMessage(&c.key);
        DrainKeys();
        std::string said = testing::internal::GetCapturedStderr();
        kit::headless::FailWindowsWith("");
        kit::FailThreadStarts(B_OK);
        EXPECT_NE(said.find(c.said), std::string::npos) << c.why << ": " << said;
        std::string text = Text();
        if (c.logged != nullptr)
            EXPECT_NE(text.find(c.logged), std::string::npos) << c.why << ": " << text;
        else
            EXPECT_EQ(text.find("cannot"), std::string::npos) << c.why << ": " << text;
        EXPECT_EQ(fApplication->CountWindows(), 1) << c.why;
    }

    fWindow->PostMessage(&find);
    DrainKeys();
    EXPECT_EQ(fApplication->CountWindows(), 2) << "tried again";
}

// A burst of lines into a standing search is counted whole once it is over, with nothing more arriving
// after it to hand the finder the last of them.
TEST_F(SyslogWindowTest, TheCountTakesInABurstWithNothingAfterIt)
{
    fWindow->Show();
    Find("seq=");
    ASSERT_TRUE(kit::test::WaitUntilLocked(fWindow, [&] { return fWindow->fFind->Status().searched; }));
    for (int32 i = 0; i < 20'000; i++) {
        BMessage line = LogLine(("<13>Dec 22 10:00:00 r1 app: a burst seq=" + std::to_string(i)).c_str());
        fWindow->PostMessage(&line);
    }
    EXPECT_TRUE(kit::test::WaitUntilLocked(fWindow, [&] {
        TFindStatus status = fWindow->fFind->Status();
        return status.complete && status.total == 20'000;
    })) << StatusText();
}

// The status line describes what is on screen: the match's place among all while it is selected and in
// view, only the count once the person has moved off it, by a click or by scrolling it away.
TEST_F(SyslogWindowTest, TheStatusLineFollowsThePersonOffTheMatch)
{
    fWindow->Show();
    for (int32 i = 0; i < 300; i++) {
        std::string text = i % 100 == 50 ? "<13> r1 kernel: ge-0/0/7 down" : "<13> r1 kernel: eth0 up";
        BMessage line = LogLine(text.c_str());
        fWindow->PostMessage(&line);
    }
    Drain();
    auto post = [&](const BMessage& message) { fWindow->PostMessage(&message); };
    struct Case {
        const char* why;
        std::function<void()> act;
        const char* status;
    };
    const Case cases[] = {
        { "found from the end of the log", [&] { Find("ge-0/0/7"); }, "Wrapped to the top: 1 of 3" },
        { "a click beside it", [&] { Click(BPoint(5, 5)); }, "3 matches" },
        { "F3 from the click", [&] { post(FunctionKeyDown(B_F3_KEY)); }, "1 of 3" },
        { "F3 again", [&] { post(FunctionKeyDown(B_F3_KEY)); }, "2 of 3" },
        { "Home scrolls it out of view", [&] { post(KeyDown(B_HOME)); }, "3 matches" },
    };
    for (const Case& c : cases) {
        c.act();
        DrainKeys();
        EXPECT_TRUE(
            kit::test::WaitUntilLocked(fWindow, [&] { return fWindow->fFind->Status().Text() == c.status; }))
            << c.why << ": " << StatusText();
    }
}

// A search starts where the person is: at a selection only while it lies in view, else at the top of the
// view. After End, after Select All and after a selection scrolled away, what is found first is the first
// match at or after the top of the view, not one from the selection far above. (The keys are waited for by
// what they do: a marker line would push the last match out of view.)
TEST_F(SyslogWindowTest, ASearchStartsWhereThePersonIs)
{
    fWindow->Show();
    const int32 kMatchLines[] = { 20, 150, 297 };
    for (int32 i = 0; i < 300; i++) {
        bool match = std::find(std::begin(kMatchLines), std::end(kMatchLines), i) != std::end(kMatchLines);
        std::string text
            = match ? "<13> r1 kernel: ge-0/0/7 down " + std::to_string(i) : "<13> r1 kernel: eth0 up";
        BMessage line = LogLine(text.c_str());
        fWindow->PostMessage(&line);
    }
    Drain();
    auto post = [&](const BMessage& message) { fWindow->PostMessage(&message); };
    auto until = [&](std::function<bool()> done) { ASSERT_TRUE(kit::test::WaitUntilLocked(fWindow, done)); };
    auto atEnd = [&] {
        int64 last = 0;
        fText->GetVisibleLines(nullptr, &last);
        return last >= fText->CountLines() - 2;
    };
    auto pressEnd = [&] {
        post(KeyDown(B_END));
        until(atEnd);
    };
    // The line of the match selected, once the search has found one that starts on `line`.
    auto selectsLine = [&](int32 line) {
        return kit::test::WaitUntilLocked(fWindow, [&] {
            int64 start = 0;
            int64 end = 0;
            fText->GetSelection(&start, &end);
            return start < end && fText->LineAt(start) == line && fWindow->fFind->Status().complete;
        });
    };
    struct Case {
        const char* why;
        std::function<void()> act;
        int32 line;
        const char* status;
    };
    const Case cases[] = {
        { "a word selected near the top, scrolled to it, then End, then typing",
            [&] {
                if (fWindow->Lock()) {
                    fText->Select(fText->OffsetAt(int64(2)), fText->OffsetAt(int64(2)) + 4);
                    fText->ScrollToOffset(0);
                    fWindow->Unlock();
                }
                pressEnd();
                Find("ge-0/0/7");
            },
            297, "3 of 3" },
        { "Select All, then F3",
            [&] {
                post(KeyDown('a', B_COMMAND_KEY));
                until([&] {
                    int64 start = 0;
                    int64 end = 0;
                    fText->GetSelection(&start, &end);
                    return start == 0 && end == fText->TextLength();
                });
                post(FunctionKeyDown(B_F3_KEY));
            },
            297, "3 of 3" },
        { "F3 from the match in view goes on, wrapping", [&] { post(FunctionKeyDown(B_F3_KEY)); }, 20,
            "Wrapped to the top: 1 of 3" },
        { "the match scrolled away by End, then F3",
            [&] {
                pressEnd();
                post(FunctionKeyDown(B_F3_KEY));
            },
            297, "3 of 3" },
        { "Shift+F3 from the match in view goes back", [&] { post(FunctionKeyDown(B_F3_KEY, B_SHIFT_KEY)); },
            150, "2 of 3" },
    };
    for (const Case& c : cases) {
        c.act();
        EXPECT_TRUE(selectsLine(c.line)) << c.why << ": " << StatusText();
        EXPECT_TRUE(
            kit::test::WaitUntilLocked(fWindow, [&] { return fWindow->fFind->Status().Text() == c.status; }))
            << c.why << ": " << StatusText();
    }
}

// Typing searches from where the typing began: a match found only past the end is said to have wrapped at
// every keystroke, also after the field was emptied, and nothing found lets go of the match before, which
// comes back when the text does.
TEST_F(SyslogWindowTest, WrappingIsSaidWhileTypingAndNotFoundSelectsNothing)
{
    fWindow->Show();
    for (int32 i = 0; i < 300; i++) {
        std::string text = i == 50 || i == 150 ? "<13> r1 kernel: ge-0/0/7 down" : "<13> r1 kernel: eth0 up";
        BMessage line = LogLine(text.c_str());
        fWindow->PostMessage(&line);
    }
    Drain();
    auto selection = [&] {
        int64 start = 0;
        int64 end = 0;
        fText->GetSelection(&start, &end);
        return std::pair(start, end);
    };
    struct Case {
        const char* typed;
        const char* status;
        bool selected;
    };
    const Case cases[] = {
        { "g", "Wrapped to the top: 1 of 2", true },
        { "ge", "Wrapped to the top: 1 of 2", true },
        { "ge-0/0/7", "Wrapped to the top: 1 of 2", true },
        { "ge-0/0/7x", "Not found", false },
        { "ge-0/0/7", "Wrapped to the top: 1 of 2", true },
        { "", "", true },
        { "ge", "Wrapped to the top: 1 of 2", true },
    };
    for (const Case& c : cases) {
        Find(c.typed);
        EXPECT_TRUE(kit::test::WaitUntilLocked(fWindow,
            [&] {
                auto [start, end] = selection();
                return fWindow->fFind->Status().Text() == c.status && (start < end) == c.selected
                    && (!c.selected || fText->LineAt(start) == 50);
            }))
            << c.typed << ": " << StatusText();
    }
}

TEST_F(SyslogWindowTest, ClosingStopsTheReceiverAndAsksTheApplicationToQuit)
{
    fWindow->Show();
    std::thread runner([&] { fApplication->Run(); });
    fWindow->PostMessage(B_QUIT_REQUESTED);
    runner.join(); // Run returns once the window has closed and the application has quit
    fWindow = nullptr;
    EXPECT_EQ(fApplication->CountWindows(), 0);
}

} // namespace
