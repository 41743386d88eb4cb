// Matches windows over a real log, with a headless display: what they list as lines arrive, a line shown in
// the log, several at once, closing, what cannot be had, their status line, and the Find window's way of
// asking for one.

#include "FindCoordinator.h"
#include "FindMessages.h"
#include "FindWindow.h"
#include "InputEvents.h"
#include "LooperSync.h"
#include "MatchesCoordinator.h"
#include "MatchesWindow.h"
#include "Syslog.h"
#include "View.h"
#include "Window.h"

#include <AppDefs.h>
#include <Application.h>
#include <HeadlessDisplay.h>
#include <HeadlessWindow.h>
#include <Look.h>
#include <Message.h>
#include <Patience.h>
#include <StringView.h>
#include <TextView.h>
#include <Thread.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

BMessage Key(const std::string& bytes, int32 modifiers = 0)
{
    BMessage message(B_KEY_DOWN);
    message.AddString("bytes", bytes);
    message.AddInt32("key", bytes[0]);
    message.AddInt32("modifiers", modifiers);
    return message;
}

const int32 kCtrl = B_COMMAND_KEY | B_CONTROL_KEY;

class MatchesWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fApplication = new BApplication("application/x-vnd.kelvane-test");
        fLog = new TSyslogWindow(BRect(10, 175, 340, 315));
        fLog->Show();
    }

    void TearDown() override
    {
        if (fLog != nullptr && fLog->Lock()) {
            fLog->QuitRequested();
            fLog->Quit();
        }
        delete fApplication;
    }

    // Each line goes to the log as the receiver posts it; `expected` gathers those holding `word`.
    void Send(const std::vector<std::string>& lines)
    {
        for (const std::string& text : lines) {
            BMessage line(MSG_SYSLOG_LINE);
            line.AddString("log", text);
            fLog->PostMessage(&line);
        }
    }

    std::vector<std::string> Numbered(int32 from, int32 count, const char* word, int32 every)
    {
        std::vector<std::string> lines;
        for (int32 i = from; i < from + count; i++) {
            lines.push_back("<13>Dec 22 10:00:00 sw-" + std::to_string(i % 5) + " kernel: ge-0/0/"
                + std::to_string(i) + (i % every == 0 ? std::string(" ") + word : " up"));
        }
        return lines;
    }

    // The Matches window that opens for `query`, once the log window has it.
    TMatchesWindow* Open(const TFindQuery& query)
    {
        int32 before = 0;
        kit::test::WaitUntilLocked(fLog, [&] { return (before = fLog->fMatches->CountWindows()), true; });
        BMessage show = TShowMatches { query }.ToMessage();
        fLog->PostMessage(&show);
        TMatchesWindow* window = nullptr;
        kit::test::WaitUntilLocked(
            fLog, [&] { return (window = fLog->fMatches->WindowAt(before)) != nullptr; });
        return window;
    }

    // Waits until the window lists exactly `text` and has read the older log.
    bool Lists(TMatchesWindow* window, const std::string& text)
    {
        return kit::test::WaitUntilLocked(window, [&] {
            BTextView* view = window->fView->fTextView;
            return !window->Status().reading && view->TextLength() == int64(text.size())
                && view->Text() == text;
        });
    }

    std::string Listed(TMatchesWindow* window)
    {
        std::string text;
        if (window->Lock()) {
            text = window->fView->fTextView->Text();
            window->Unlock();
        }
        return text;
    }

    static std::string Joined(const std::vector<std::string>& lines, const char* word)
    {
        std::string text;
        for (const std::string& line : lines) {
            if (line.find(word) != std::string::npos)
                text += line + "\n";
        }
        return text;
    }

    BApplication* fApplication = nullptr;
    TSyslogWindow* fLog = nullptr;
};

// The lines of the log that match, in order, each followed by "\n", and then those that arrive; the window
// follows its end, says how many it holds, highlights the matches and copies its text as it shows it.
TEST_F(MatchesWindowTest, ListsTheMatchingLinesOfTheLogAndThoseThatArrive)
{
    std::vector<std::string> older = Numbered(0, 3000, "down", 10);
    Send(older);
    TMatchesWindow* window = Open(TFindQuery { "DOWN", false, false });
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(kit::test::HeadlessWindow::Of(window)->Title(), "Matches: DOWN");
    ASSERT_TRUE(Lists(window, Joined(older, "down"))) << Listed(window);

    std::vector<std::string> newer = Numbered(3000, 45, "down", 10);
    Send(newer);
    older.insert(older.end(), newer.begin(), newer.end());
    std::string all = Joined(older, "down");
    ASSERT_TRUE(Lists(window, all)) << Listed(window);

    auto* display = kit::test::HeadlessWindow::Of(window);
    ASSERT_TRUE(window->Lock());
    int32 painted = display->PaintCount();
    window->fView->Invalidate();
    window->Unlock();
    ASSERT_TRUE(display->WaitForPaintCount(painted + 1, kPatience));
    bool highlighted = false;
    for (const kit::test::DrawOperation& operation : display->LastPaint()) {
        highlighted = highlighted
            || (operation.kind == kit::test::DrawOperation::Fill && operation.color == kit::look::kHighlight);
    }
    EXPECT_TRUE(highlighted) << "the matches in view are highlighted";

    ASSERT_TRUE(window->Lock());
    BTextView* view = window->fView->fTextView;
    EXPECT_EQ(window->Status().Text(), "305 lines");
    EXPECT_EQ(std::string(window->fStatusLine->Text()), "305 lines");
    EXPECT_TRUE(view->IsFollowing());
    int64 first = 0;
    int64 last = 0;
    view->GetVisibleLines(&first, &last);
    EXPECT_EQ(last, view->CountLines() - 2) << "the newest line in view, the empty one after it not shown";
    window->Unlock();

    window->PostMessage(B_SELECT_ALL);
    window->PostMessage(B_COPY);
    EXPECT_TRUE(kit::test::WaitUntilLocked(window, [&] { return display->ClipboardText() == all; }));
}

// A double click on a line, or Return with a selection in it, shows that line in the log: selected whole,
// PRIMARY the log's, in the middle of the view, the log holding there; the log window comes to the front.
TEST_F(MatchesWindowTest, ADoubleClickOrReturnShowsTheLineInTheLog)
{
    std::vector<std::string> lines = Numbered(0, 2000, "down", 100);
    Send(lines);
    TMatchesWindow* window = Open(TFindQuery { "down", false, false });
    ASSERT_TRUE(Lists(window, Joined(lines, "down")));
    struct Case {
        const char* why;
        int64 line; // of the Matches window
        bool doubleClick; // else Return
    };
    const Case cases[] = {
        { "a double click on the second line", 1, true },
        { "Return with a word of the fifth line selected", 4, false },
        { "a double click on the second line again, the log having moved since", 1, true },
    };
    BTextView* log = fLog->fView->fTextView;
    for (const Case& c : cases) {
        ASSERT_TRUE(fLog->Lock());
        log->ScrollToOffset(log->TextLength());
        log->SetFollowing(true);
        fLog->Unlock();
        ASSERT_TRUE(window->Lock());
        BTextView* view = window->fView->fTextView;
        view->ScrollToOffset(0);
        BPoint where = view->WindowPointAt(view->OffsetAt(c.line) + 30);
        if (!c.doubleClick)
            view->Select(view->OffsetAt(c.line) + 30, view->OffsetAt(c.line) + 35);
        window->Unlock();
        if (c.doubleClick) {
            for (int32 clicks : { 1, 2 }) {
                for (uint32 what : { B_MOUSE_DOWN, B_MOUSE_UP }) {
                    BMessage mouse(what);
                    mouse.AddPoint("where", where + BPoint(1, 1));
                    mouse.AddInt32("buttons", what == B_MOUSE_DOWN ? B_PRIMARY_MOUSE_BUTTON : 0);
                    mouse.AddInt32("clicks", clicks);
                    mouse.AddInt32("modifiers", 0);
                    window->PostMessage(&mouse);
                }
            }
        } else {
            BMessage enter = Key(std::string(1, B_ENTER));
            window->PostMessage(&enter);
        }
        std::string line = lines[size_t(c.line * 100)];
        int64 start = 0;
        int64 end = 0;
        EXPECT_TRUE(kit::test::WaitUntilLocked(fLog,
            [&] {
                log->GetSelection(&start, &end);
                return log->Document()->Substring(start, end - start) == line + "\n";
            }))
            << c.why << ": the log selects " << log->Document()->Substring(start, end - start);
        ASSERT_TRUE(fLog->Lock());
        EXPECT_FALSE(log->IsFollowing()) << c.why;
        int64 top = 0;
        int64 bottom = 0;
        log->GetVisibleLines(&top, &bottom);
        int64 shown = log->LineAt(start);
        EXPECT_LE(std::abs(int64((top + bottom) / 2) - shown), 1)
            << c.why << ": in the middle, " << top << " to " << bottom << " showing " << shown;
        EXPECT_EQ(kit::test::HeadlessWindow::Of(fLog)->PastePrimary(), line + "\n") << c.why;
        fLog->Unlock();
    }
}

// Two windows at once, each with the query it was opened with; the window manager's close button closes
// only its own window, and the log and the other window go on.
TEST_F(MatchesWindowTest, EachWindowKeepsItsQueryAndClosesAlone)
{
    std::vector<std::string> lines = Numbered(0, 500, "down", 7);
    Send(lines);
    TMatchesWindow* plain = Open(TFindQuery { "down", false, false });
    TMatchesWindow* expression = Open(TFindQuery { "ge-0/0/[0-9]*5 up$", false, true });
    std::string fives;
    for (const std::string& line : lines) {
        if (line.ends_with("5 up"))
            fives += line + "\n";
    }
    ASSERT_TRUE(Lists(plain, Joined(lines, "down")));
    ASSERT_TRUE(Lists(expression, fives));
    EXPECT_EQ(kit::test::HeadlessWindow::Of(expression)->Title(), "Matches: ge-0/0/[0-9]*5 up$");

    expression->PostMessage(B_QUIT_REQUESTED);
    EXPECT_TRUE(kit::test::WaitUntilLocked(fLog, [&] { return fLog->fMatches->CountWindows() == 1; }));
    EXPECT_TRUE(kit::test::WaitUntilLocked(fLog, [&] { return fApplication->CountWindows() == 2; }))
        << "the log and one";
    std::vector<std::string> newer = Numbered(500, 30, "down", 7);
    Send(newer);
    lines.insert(lines.end(), newer.begin(), newer.end());
    EXPECT_TRUE(Lists(plain, Joined(lines, "down")));
}

// Escape and Ctrl+W close a Matches window as the window manager's close button does: with none, there is
// nothing else to close it with.
TEST_F(MatchesWindowTest, EscapeAndCtrlWCloseIt)
{
    Send(Numbered(0, 50, "down", 3));
    const BMessage keys[] = { Key("\x1b"), Key("w", kCtrl) };
    for (const BMessage& key : keys) {
        TMatchesWindow* window = Open(TFindQuery { "down", false, false });
        ASSERT_NE(window, nullptr);
        window->PostMessage(&key);
        EXPECT_TRUE(kit::test::WaitUntilLocked(fLog, [&] { return fLog->fMatches->CountWindows() == 0; }))
            << key.FindString("bytes");
        EXPECT_TRUE(kit::test::WaitUntilLocked(fLog, [&] { return fApplication->CountWindows() == 1; }));
    }
}

// Ctrl+F in a Matches window opens a Find window of its own, which searches and counts the window's lines,
// and F3 goes on from there; the log's Find is not touched.
TEST_F(MatchesWindowTest, CtrlFFindsInItsOwnLines)
{
    std::vector<std::string> lines = Numbered(0, 100, "down", 3);
    Send(lines);
    TMatchesWindow* window = Open(TFindQuery { "down", false, false });
    ASSERT_TRUE(Lists(window, Joined(lines, "down")));
    BMessage ctrlF = Key("f", kCtrl);
    window->PostMessage(&ctrlF);
    EXPECT_TRUE(kit::test::WaitUntilLocked(window, [&] {
        TFindWindow* find = window->fFind->FindWindow();
        return find != nullptr && strcmp(find->Title(), "Find in Matches: down") == 0;
    })) << "no Find window of its own";
    EXPECT_TRUE(kit::test::WaitUntilLocked(fLog, [&] { return fApplication->CountWindows() == 3; }));

    // Every third line is listed; of those, the ones from sw-1 are the ones numbered 6, 21, 36, ... 96.
    BMessage find = TFindCommand { TFindQuery { "sw-1 ", false, false }, 0 }.ToMessage();
    window->PostMessage(&find);
    BTextView* view = window->fView->fTextView;
    auto selectedText = [&] {
        int64 start = 0;
        int64 end = 0;
        view->GetSelection(&start, &end);
        return std::string(view->Text() + start, size_t(end - start));
    };
    auto selectedLine = [&] {
        int64 start = 0;
        view->GetSelection(&start, nullptr);
        return std::string(view->Line(view->LineAt(start)));
    };
    EXPECT_TRUE(kit::test::WaitUntilLocked(window, [&] {
        TFindStatus status = window->fFind->Status();
        return status.complete && status.total == 7 && selectedText() == "sw-1 ";
    })) << "counted in its own lines";
    BMessage f3 = kit::test::input::FunctionKeyDown(B_F3_KEY);
    std::string before;
    ASSERT_TRUE(kit::test::WaitUntilLocked(window, [&] { return (before = selectedLine()), true; }));
    window->PostMessage(&f3);
    EXPECT_TRUE(kit::test::WaitUntilLocked(window, [&] {
        return selectedText() == "sw-1 " && selectedLine() != before && window->fFind->Status().total == 7;
    })) << "F3 went on";
    ASSERT_TRUE(fLog->Lock());
    EXPECT_FALSE(fLog->fFind->Status().searched) << "the log's Find stays the log's";
    fLog->Unlock();
}

// Closing the log window closes every Matches window, and the application quits.
TEST_F(MatchesWindowTest, ClosingTheLogClosesEveryMatchesWindow)
{
    Send(Numbered(0, 100, "down", 3));
    Open(TFindQuery { "down", false, false });
    Open(TFindQuery { "up", false, false });
    EXPECT_EQ(fApplication->CountWindows(), 3);
    std::thread runner([&] { fApplication->Run(); });
    fLog->PostMessage(B_QUIT_REQUESTED);
    runner.join();
    fLog = nullptr;
    EXPECT_EQ(fApplication->CountWindows(), 0);
}

// Like the log, it zooms with Ctrl and the keys or the wheel; its text is its own, the log's stays.
TEST_F(MatchesWindowTest, ItZoomsAsTheLogDoes)
{
    Send(Numbered(0, 50, "down", 2));
    TMatchesWindow* window = Open(TFindQuery { "down", false, false });
    BMessage larger = Key("+", kCtrl);
    window->PostMessage(&larger);
    BMessage wheel(B_MOUSE_WHEEL_CHANGED);
    wheel.AddPoint("where", BPoint(50, 30));
    wheel.AddFloat("be:wheel_delta_x", 0);
    wheel.AddFloat("be:wheel_delta_y", -1);
    wheel.AddInt32("modifiers", kCtrl);
    window->PostMessage(&wheel);
    EXPECT_TRUE(
        kit::test::WaitUntilLocked(window, [&] { return window->fView->fTextView->FontSize() == 11; }));
    ASSERT_TRUE(fLog->Lock());
    EXPECT_EQ(fLog->fView->fTextView->FontSize(), kit::kDefaultFontSize);
    fLog->Unlock();
}

// A Matches window that cannot be had is missed, not fatal: the log goes on, says why where the person
// looks (when stderr alone has not), and asking again tries again.
TEST_F(MatchesWindowTest, AMatchesWindowThatCannotOpenLeavesTheLogGoing)
{
    Send(Numbered(0, 20, "down", 2));
    struct Case {
        const char* why;
        const char* display; // why the display refuses windows, or null
        const char* thread; // the thread that cannot start, or null
        const char* said;
        bool logged;
    };
    const Case cases[] = {
        { "the display refuses it", "cannot open display \":0\"", nullptr,
            "cannot create the window \"Matches: down\": cannot open display \":0\"", false },
        { "no room for the window's thread", nullptr, "Matches: down",
            "kelvane: cannot open a Matches window: not enough memory\n", true },
        { "no room for its feed's thread", nullptr, "match feed",
            "kelvane: cannot open a Matches window: not enough memory\n", true },
    };
    BTextView* log = fLog->fView->fTextView;
    for (const Case& c : cases) {
        if (c.display != nullptr)
            kit::headless::FailWindowsWith(c.display);
        if (c.thread != nullptr)
            kit::FailThreadStarts(B_NO_MEMORY, c.thread);
        testing::internal::CaptureStderr();
        BMessage show = TShowMatches { TFindQuery { "down", false, false } }.ToMessage();
        fLog->PostMessage(&show);
        BMessage marker(MSG_SYSLOG_LINE);
        marker.AddString("log", c.why);
        fLog->PostMessage(&marker);
        EXPECT_TRUE(kit::test::WaitUntilLocked(fLog, [&] { return strstr(log->Text(), c.why) != nullptr; }));
        std::string said = testing::internal::GetCapturedStderr();
        kit::headless::FailWindowsWith("");
        kit::FailThreadStarts(B_OK);
        EXPECT_NE(said.find(c.said), std::string::npos) << c.why << ": " << said;
        ASSERT_TRUE(fLog->Lock());
        EXPECT_EQ(strstr(log->Text(), "cannot open a Matches window") != nullptr, c.logged) << c.why;
        EXPECT_EQ(fLog->fMatches->CountWindows(), 0) << c.why;
        fLog->Unlock();
        EXPECT_TRUE(kit::test::WaitUntilLocked(fLog, [&] { return fApplication->CountWindows() == 1; }))
            << c.why;
    }
    EXPECT_NE(Open(TFindQuery { "down", false, false }), nullptr) << "tried again";
}

// However many are asked for (another program's keys sent to the Find window), no more than 32 open; the
// ones refused are said once on stderr until a window closes, and never in the log, which they would flood;
// once one closes, another opens.
TEST_F(MatchesWindowTest, NoMoreThanThirtyTwoOpen)
{
    Send(Numbered(0, 200, "down", 3));
    const int32 most = TMatchesCoordinator::kMostWindows;
    ASSERT_EQ(most, 32);
    for (int32 i = 0; i < most; i++)
        ASSERT_NE(Open(TFindQuery { "ge-0/0/[0-9]*" + std::to_string(i % 10), false, true }), nullptr) << i;
    BTextView* log = fLog->fView->fTextView;
    auto refused = [&](const char* marker) {
        testing::internal::CaptureStderr();
        for (int32 i = 0; i < 3; i++) {
            BMessage show = TShowMatches { TFindQuery { "down", false, false } }.ToMessage();
            fLog->PostMessage(&show);
        }
        BMessage line(MSG_SYSLOG_LINE);
        line.AddString("log", marker);
        fLog->PostMessage(&line);
        EXPECT_TRUE(kit::test::WaitUntilLocked(fLog, [&] { return strstr(log->Text(), marker) != nullptr; }));
        return testing::internal::GetCapturedStderr();
    };
    const std::string report
        = "kelvane: cannot open a Matches window: 32 are open, the most there may be; close one first\n";
    EXPECT_EQ(refused("asked for three more"), report);
    EXPECT_EQ(refused("asked again"), "") << "said once until a window closes";
    ASSERT_TRUE(fLog->Lock());
    EXPECT_EQ(fLog->fMatches->CountWindows(), most);
    EXPECT_EQ(strstr(log->Text(), "Matches window"), nullptr) << "the log says nothing of them";
    TMatchesWindow* first = fLog->fMatches->WindowAt(0);
    fLog->Unlock();

    first->PostMessage(B_QUIT_REQUESTED);
    EXPECT_TRUE(kit::test::WaitUntilLocked(fLog, [&] { return fLog->fMatches->CountWindows() == most - 1; }));
    EXPECT_NE(Open(TFindQuery { "down", false, false }), nullptr) << "one closed, another opens";
    EXPECT_EQ(refused("once more after one closed"), report);
}

TEST(MatchesStatus, SaysHowManyLinesAndWhetherItIsStillReading)
{
    struct Case {
        TMatchesStatus status;
        const char* text;
    };
    const Case cases[] = {
        { { 0, true, false }, "0 lines; reading the older log\u2026" },
        { { 1, true, false }, "1 line; reading the older log\u2026" },
        { { 218, false, false }, "218 lines" },
        { { 1, false, false }, "1 line" },
        { { 218, true, true }, "218 lines; not enough memory to list more matches" },
        { { 218, false, true }, "218 lines; not enough memory to list more matches" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.status.Text(), c.text);
}

// Stands in for the log window: keeps what the Find window asks it to show.
class Owner : public BWindow {
public:
    Owner()
        : BWindow(BRect(10, 175, 340, 315), "Kelvane", B_DOCUMENT_WINDOW, 0)
    {
    }

    void MessageReceived(BMessage* message) override
    {
        if (message->what != MSG_SHOW_MATCHES)
            return BWindow::MessageReceived(message);
        std::lock_guard guard(fLock);
        fShown.push_back(TShowMatches::FromMessage(*message).query);
    }

    std::vector<TFindQuery> Shown()
    {
        std::lock_guard guard(fLock);
        return fShown;
    }

private:
    std::mutex fLock;
    std::vector<TFindQuery> fShown;
};

BView* Named(BView* view, const char* name)
{
    if (strcmp(view->Name(), name) == 0)
        return view;
    for (int32 i = 0; i < view->CountChildren(); i++) {
        if (BView* found = Named(view->ChildAt(i), name))
            return found;
    }
    return nullptr;
}

// Alt+Return in the field, or "Show matching lines", asks for a Matches window of the query as it stands; an
// invalid expression asks for nothing and says why in the status line instead. (A shortcut's message comes
// after what was posted with its key: each step waits for the one before.)
TEST(FindWindowMatches, AltReturnAndTheButtonAskForTheMatchingLines)
{
    Owner* owner = new Owner;
    owner->Show();
    TFindWindow* find = new TFindWindow(owner, owner->Frame());
    find->Show();
    auto post = [&](const std::vector<BMessage>& messages) {
        for (const BMessage& message : messages)
            find->PostMessage(&message);
    };
    auto shown = [&](size_t count) {
        return kit::test::WaitUntilLocked(owner, [&] { return owner->Shown().size() == count; });
    };
    BMessage altReturn = Key(std::string(1, B_ENTER), B_OPTION_KEY);
    post({ Key("g"), Key("e"), Key("(") });
    ASSERT_TRUE(kit::test::WaitUntilLocked(find, [&] { return find->Query().text == "ge("; }));
    post({ altReturn });
    EXPECT_TRUE(shown(1)) << "Alt+Return";

    BPoint button;
    ASSERT_TRUE(kit::test::WaitUntilLocked(find, [&] {
        BView* matches = Named(find->ChildAt(0), "matches");
        button = matches->ConvertToWindow(matches->Bounds().LeftTop()) + BPoint(5, 5);
        return true;
    }));
    for (uint32 what : { B_MOUSE_DOWN, B_MOUSE_UP }) {
        BMessage click(what);
        click.AddPoint("where", button);
        click.AddInt32("buttons", what == B_MOUSE_DOWN ? B_PRIMARY_MOUSE_BUTTON : 0);
        click.AddInt32("modifiers", 0);
        find->PostMessage(&click);
    }
    EXPECT_TRUE(shown(2)) << "the button";
    for (const TFindQuery& query : owner->Shown())
        EXPECT_EQ(query, (TFindQuery { "ge(", false, false }));

    post({ Key("\t"), Key("\t"), Key(" ") }); // to "Regular expression", and tick it
    ASSERT_TRUE(kit::test::WaitUntilLocked(find, [&] { return find->Query().regex; }));
    post({ altReturn });
    auto* status = static_cast<BStringView*>(Named(find->ChildAt(0), "status"));
    EXPECT_TRUE(kit::test::WaitUntilLocked(find, [&] {
        return std::string(status->Text()).starts_with("Invalid expression: missing )");
    })) << status->Text();
    EXPECT_EQ(owner->Shown().size(), 2u) << "nothing more for the invalid expression";
    if (find->Lock())
        find->Quit();
    if (owner->Lock())
        owner->Quit();
}

} // namespace
