// Appends made while a window handles a message are gathered into one insert (TextView.h). Everything a
// caller can see must be as if each had been inserted on its own: each case runs its steps once with the
// window locked from the test's thread, where nothing is gathered, and once inside one message, where the
// appends are, and the two must read the same at every step and at the end.

#include "LooperSync.h"

#include <ScrollBar.h>
#include <TextSnapshot.h>
#include <TextView.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const uint32 kMsgSteps = FourCC("stps"); // run the window's steps inside this message
const uint32 kMsgLine = FourCC("line"); // "text", added at the end with a "\n", as the log window does

// What a step saw, in order.
using Log = std::vector<std::string>;
using Step = std::function<void(BTextView*, Log*)>;

void Append(BTextView* view, const std::string& text)
{
    view->Insert(view->TextLength(), text.c_str(), int32(text.size()));
}

// A line as the log window adds one: the text, then its "\n", checking the length in between.
Step Line(std::string text)
{
    return [text](BTextView* view, Log* log) {
        int64 before = view->TextLength();
        Append(view, text);
        log->push_back("length +" + std::to_string(view->TextLength() - before));
        Append(view, "\n");
    };
}

Step Raw(std::string text)
{
    return [text](BTextView* view, Log*) { Append(view, text); };
}

Step Lines(int count, int length)
{
    return [count, length](BTextView* view, Log*) {
        for (int i = 0; i < count; i++)
            Append(view, std::string(size_t(length), char('a' + i % 26)) + "\n");
    };
}

Step Select(int64 start, int64 end)
{
    return [start, end](BTextView* view, Log*) { view->Select(start, end); };
}

Step SelectEnd()
{
    return [](BTextView* view, Log*) { view->Select(view->TextLength(), view->TextLength()); };
}

Step InsertAt(int64 offset, std::string text)
{
    return [offset, text](BTextView* view, Log*) { view->Insert(offset, text.c_str(), int32(text.size())); };
}

Step Delete(int64 start, int64 end)
{
    return [start, end](BTextView* view, Log*) { view->Delete(start, end); };
}

// Everything a reader may ask, written down.
Step Read()
{
    return [](BTextView* view, Log* log) {
        int64 start = 0;
        int64 end = 0;
        view->GetSelection(&start, &end);
        int64 last = view->CountLines() - 1;
        std::shared_ptr<const kit::TextSnapshot> snapshot = view->Snapshot();
        std::string tail(size_t(std::min<int64>(view->TextLength(), 30)), '\0');
        if (!tail.empty())
            view->GetText(view->TextLength() - int64(tail.size()), int64(tail.size()), tail.data());
        log->push_back("length " + std::to_string(view->TextLength()) + " lines " + std::to_string(last + 1)
            + " selection " + std::to_string(start) + "-" + std::to_string(end) + " selected '"
            + view->SelectedText() + "' last line '" + std::string(view->Line(last)) + "' line of end "
            + std::to_string(view->LineAt(view->TextLength())) + " start of last "
            + std::to_string(view->OffsetAt(last)) + " snapshot " + std::to_string(snapshot->Length())
            + " tail '" + tail.c_str() + "' longest " + std::to_string(view->LongestLineLength()));
    };
}

Step ReadAll()
{
    return [](BTextView* view, Log* log) { log->push_back(view->Text()); };
}

// A read-only log view with its vertical bar, 9 lines high.
class RunWindow : public BWindow {
public:
    RunWindow()
        : BWindow(BRect(10, 10, 340, 140), "Run", B_DOCUMENT_WINDOW, 0)
    {
        BRect textRect(0, 0, 316, 126);
        fText = new BTextView(textRect, "text", textRect, B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
        fText->MakeEditable(false);
        AddChild(fText);
        fBar = new BScrollBar(BRect(317, 0, 330, 126), "v", fText, 0, 100, B_VERTICAL);
        AddChild(fBar);
    }

    void MessageReceived(BMessage* message) override
    {
        if (fSync.Handle(message))
            return;
        if (message->what == kMsgSteps) {
            for (const Step& step : fSteps)
                step(fText, &fLog);
            return;
        }
        if (message->what == kMsgLine) {
            Append(fText, message->FindString("text"));
            Append(fText, "\n");
            return;
        }
        BWindow::MessageReceived(message);
    }

    bool Sync() { return fSync.Sync(this); }

    BTextView* fText;
    BScrollBar* fBar;
    std::vector<Step> fSteps;
    Log fLog;

private:
    kit::test::LooperSync fSync;
};

// What the view and its bar show once settled.
struct Outcome {
    Log log;
    std::string text;
    int64 selStart = 0;
    int64 selEnd = 0;
    bool following = false;
    float top = 0;
    float barValue = 0;
    float barMax = 0;
};

struct Case {
    const char* why;
    std::vector<Step> before; // with the window locked, in either run: where the view starts from
    std::vector<Step> steps;
    bool scrollToTop = false; // the person has scrolled away before the steps
};

Outcome RunSteps(const Case& c, bool inOneMessage)
{
    auto* window = new RunWindow();
    window->Show();
    Outcome outcome;
    window->Lock();
    for (const Step& step : c.before)
        step(window->fText, &window->fLog);
    if (c.scrollToTop)
        window->fText->ScrollTo(BPoint(0, 0));
    window->fLog.clear();
    if (inOneMessage) {
        window->fSteps = c.steps;
        window->Unlock();
        window->PostMessage(kMsgSteps);
        EXPECT_TRUE(window->Sync()) << c.why;
        window->Lock();
    } else {
        for (const Step& step : c.steps)
            step(window->fText, &window->fLog);
    }
    BTextView* view = window->fText;
    outcome.log = window->fLog;
    outcome.text = view->Text();
    view->GetSelection(&outcome.selStart, &outcome.selEnd);
    outcome.following = view->IsFollowing();
    outcome.top = view->Bounds().top;
    float min = 0;
    window->fBar->GetRange(&min, &outcome.barMax);
    outcome.barValue = window->fBar->Value();
    window->Quit();
    return outcome;
}

} // namespace

TEST(TextViewRun, AppendsInOneMessageReadAsOneAtATime)
{
    const std::string fill = "first line\nsecond line\n";
    const Case cases[] = {
        { "lines, each then its line feed", {}, { Line("alpha"), Line("beta"), Line("gamma"), Read() } },
        { "reads between appends see every byte so far", { Raw(fill) },
            { Line("one"), Read(), Raw("half a line"), Read(), ReadAll(), Raw(" and the rest\n"), Read() } },
        { "an insertion point at the end moves with the appends", { Raw(fill), SelectEnd() },
            { Line("one"), Read(), Line("two"), Read() } },
        { "a selection that ends at the end stays where it was",
            { Raw(fill), Select(11, int64(fill.size())) }, { Line("one"), Line("two"), Read() } },
        { "a selection in the middle stays on its bytes", { Raw(fill), Select(2, 8) },
            { Line("one"), Read(), Line("two") } },
        { "selecting between appends", { Raw(fill) },
            { Line("one"), SelectEnd(), Line("two"), Select(0, 5), Line("three"), Read() } },
        { "an insert before the end in the middle of a run", { Raw(fill), SelectEnd() },
            { Line("one"), InsertAt(0, "head "), Line("two"), Read() } },
        { "a delete in the middle of a run", { Raw(fill) },
            { Line("one"), Delete(0, 6), Line("two"), Read(), ReadAll() } },
        { "a run longer than the view gathers at once", {}, { Lines(1200, 80), Read() } },
        { "one append larger than a run", {}, { Raw(std::string(100000, 'q')), Line("after"), Read() } },
        { "an empty log's first line", {}, { Raw("\n"), Read(), Line("x"), Read() } },
        { "following: the end stays in view", { Lines(30, 10) }, { Lines(40, 10), Read() } },
        { "holding: the view stays where the person scrolled", { Lines(30, 10) }, { Lines(40, 10), Read() },
            true },
    };
    for (const Case& c : cases) {
        Outcome alone = RunSteps(c, false);
        Outcome gathered = RunSteps(c, true);
        EXPECT_EQ(gathered.log, alone.log) << c.why;
        EXPECT_EQ(gathered.text, alone.text) << c.why;
        EXPECT_EQ(gathered.selStart, alone.selStart) << c.why;
        EXPECT_EQ(gathered.selEnd, alone.selEnd) << c.why;
        EXPECT_EQ(gathered.following, alone.following) << c.why;
        EXPECT_EQ(gathered.top, alone.top) << c.why;
        EXPECT_EQ(gathered.barValue, alone.barValue) << c.why;
        EXPECT_EQ(gathered.barMax, alone.barMax) << c.why;
    }
}

// Another thread gets the window's lock only between two messages: the document it reads then holds every
// line the view has taken, nothing gathered and not yet in it.
TEST(TextViewRun, AnotherThreadFindsTheTextSettled)
{
    auto* window = new RunWindow();
    window->Show();
    window->Lock();
    std::shared_ptr<kit::TextDocument> document = window->fText->Document();
    window->Unlock();
    BMessage line(kMsgLine);
    line.AddString("text", std::string(100, 'x').c_str());
    const int kLines = 20000;
    int looks = 0;
    for (int i = 0; i < kLines; i++) {
        window->PostMessage(&line);
        if (i % 500 == 0) {
            window->Lock();
            EXPECT_EQ(document->Length(), window->fText->TextLength()) << "after " << i << " lines posted";
            EXPECT_EQ(document->Length() % 101, 0);
            window->Unlock();
            looks++;
        }
    }
    ASSERT_TRUE(window->Sync());
    window->Lock();
    EXPECT_EQ(document->Length(), int64(kLines) * 101);
    EXPECT_EQ(document->LineCount(), kLines + 1);
    window->Quit();
    EXPECT_EQ(looks, kLines / 500);
}

// A view that shares its document with another does not gather: the other reads the document at any time.
TEST(TextViewRun, AViewSharingItsDocumentShowsEachAppendToTheOther)
{
    auto* window = new RunWindow();
    BRect frame(0, 0, 100, 50);
    auto* other = new BTextView(frame, "other", frame, B_FOLLOW_NONE, B_WILL_DRAW);
    window->Lock();
    window->AddChild(other);
    other->SetDocument(window->fText->Document());
    window->fSteps = { Line("one"),
        [other](BTextView*, Log* log) {
            log->push_back(std::to_string(other->TextLength()) + " " + std::to_string(other->CountLines()));
        } };
    window->Unlock();
    window->Show();
    window->PostMessage(kMsgSteps);
    ASSERT_TRUE(window->Sync());
    window->Lock();
    EXPECT_EQ(window->fLog, (Log { "length +3", "4 2" }));
    window->Quit();
}
