// Every match in view highlighted and marked on the scroll bar, in the log window with a headless display:
// they show while the Find window does with a valid query, follow the query and the lines that arrive, and
// go with the Find window.

#include "FindCoordinator.h"
#include "FindMessages.h"
#include "Matcher.h"
#include "Syslog.h"
#include "View.h"
#include "Window.h"

#include <Application.h>
#include <HeadlessWindow.h>
#include <Look.h>
#include <Message.h>
#include <Patience.h>
#include <ScrollBar.h>
#include <TextView.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace {

struct Seen {
    int64 highlights = 0; // highlighted matches in the text
    int64 expected = 0; // the matches of the query in the lines in view
    int64 marks = 0; // ticks in the vertical bar

    bool operator==(const Seen&) const = default;
};

class HighlightsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fApplication = new BApplication("application/x-vnd.kelvane-test");
        fWindow = new TSyslogWindow(BRect(10, 175, 500, 400));
        fText = fWindow->fView->fTextView;
        fWindow->Show();
    }

    void TearDown() override
    {
        if (fWindow->Lock()) {
            fWindow->QuitRequested();
            fWindow->Quit();
        }
        delete fApplication;
    }

    void Post(const BMessage& message) { fWindow->PostMessage(&message); }

    void Line(const std::string& text)
    {
        BMessage message(MSG_SYSLOG_LINE);
        message.AddString("log", text);
        Post(message);
    }

    void Find(const TFindQuery& query) { Post(TFindCommand { query, 0 }.ToMessage()); }

    // Until the finder has counted the log: by then it has offered the window a matcher, if it would.
    void WaitForTheCount()
    {
        auto deadline = std::chrono::steady_clock::now() + kPatienceDuration;
        for (bool complete = false; !complete && std::chrono::steady_clock::now() < deadline;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ASSERT_TRUE(fWindow->Lock());
            complete = fWindow->fFind->Status().complete;
            fWindow->Unlock();
        }
    }

    void ShowFindWindow()
    {
        ASSERT_TRUE(fWindow->Lock());
        EXPECT_EQ(fWindow->fFind->ShowFindWindow(), B_OK);
        fWindow->Unlock();
    }

    // The whole window drawn once more, and what it shows; `query` is what the highlights should be of.
    Seen Look(const TFindQuery& query)
    {
        kit::test::HeadlessWindow* backend = kit::test::HeadlessWindow::Of(fWindow);
        Seen seen;
        if (!fWindow->Lock())
            return seen;
        int32 paints = backend->PaintCount();
        fWindow->fView->Invalidate();
        int64 first = 0;
        int64 last = -1;
        fText->GetVisibleLines(&first, &last);
        TMatcher matcher(query);
        for (int64 line = first; line <= last && matcher.IsValid(); line++)
            seen.expected += matcher.Count(fText->Line(line));
        BRect bar = fWindow->fView->fVScrollBar->Frame();
        fWindow->Unlock();
        backend->WaitForPaintCount(paints + 1, kPatience);
        for (const kit::test::DrawOperation& operation : backend->LastPaint()) {
            if (operation.kind != kit::test::DrawOperation::Fill)
                continue;
            if (operation.color == kit::look::kHighlight)
                seen.highlights++;
            // A mark of any strength: the bar's own colours are greys.
            bool mark = operation.color == kit::look::MarkColor(0)
                || operation.color.red >= operation.color.blue + 48;
            if (mark && bar.Contains(operation.rect.LeftTop()))
                seen.marks++;
        }
        return seen;
    }

    // Until what the window shows passes `test`; what it showed last.
    Seen LookUntil(const TFindQuery& query, const std::function<bool(const Seen&)>& test)
    {
        auto deadline = std::chrono::steady_clock::now() + kPatienceDuration;
        Seen seen = Look(query);
        while (!test(seen) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            seen = Look(query);
        }
        return seen;
    }

    BApplication* fApplication = nullptr;
    TSyslogWindow* fWindow = nullptr;
    BTextView* fText = nullptr;
};

bool Highlighted(const Seen& seen)
{
    return seen.expected > 0 && seen.highlights == seen.expected && seen.marks > 0;
}

bool Plain(const Seen& seen)
{
    return seen.highlights == 0 && seen.marks == 0;
}

} // namespace

TEST_F(HighlightsTest, ShowWhileTheFindWindowShowsAValidQuery)
{
    for (int32 i = 0; i < 400; i++)
        Line(i % 3 == 0 ? "<13> r1 kernel: ge-0/0/" + std::to_string(i) + " down, ge-0/0/9 down too"
                        : "<13> r1 kernel: eth0 up " + std::to_string(i));
    const TFindQuery down { "DOWN", false, false };
    const TFindQuery up { "up", false, false };
    const TFindQuery invalid { "ge-0/0/(", false, true };
    const TFindQuery none;
    struct Step {
        const char* why;
        std::function<void()> act;
        const TFindQuery& query; // what the highlights should be of
        bool (*shows)(const Seen&);
    };
    const Step steps[] = {
        { "a search with the Find window closed",
            [&] {
                Find(down);
                WaitForTheCount();
            },
            down, Plain },
        { "the Find window shown", [&] { ShowFindWindow(); }, down, Highlighted },
        { "another query typed", [&] { Find(up); }, up, Highlighted },
        { "lines arriving", [&] { Line("<13> r2 app: up, up and up"); }, up, Highlighted },
        { "an invalid expression", [&] { Find(invalid); }, none, Plain },
        { "a valid one again", [&] { Find(down); }, down, Highlighted },
        { "the field cleared", [&] { Find(none); }, none, Plain },
        { "typed again", [&] { Find(down); }, down, Highlighted },
        { "the Find window closed", [&] { Post(BMessage(MSG_FIND_HIDDEN)); }, none, Plain },
        { "shown again", [&] { ShowFindWindow(); }, down, Highlighted },
    };
    for (const Step& step : steps) {
        step.act();
        Seen seen = LookUntil(step.query, step.shows);
        EXPECT_TRUE(step.shows(seen)) << step.why << ": " << seen.highlights << " highlighted of "
                                      << seen.expected << " matches in view, " << seen.marks << " marks";
    }
}
