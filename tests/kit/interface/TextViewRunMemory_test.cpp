// Gathered appends (TextView.h) when memory runs out: a line the text has no room for is refused at once, as
// one inserted on its own is, and the lines gathered before it are not lost with it.
//
// Allocation is made to fail by replacing the global operator new for this test binary (FailingAllocator.h):
// while a thread's `tFailing` is set, every allocation on that thread throws.

#include "FailingAllocator.h"
#include "LooperSync.h"

#include <TextView.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

thread_local bool tFailing = false;

} // namespace

bool kit::test::AllocationFails()
{
    return tFailing;
}

namespace {

const uint32 kMsgFill = FourCC("fill");
const int64 kBlock = 1 << 20; // the text storage's block: crossing into the next one asks for memory
const std::string kLine(99, 'x'); // 100 bytes with its line feed

// Adds lines as the log window does, each checked, until the next one would start a new block; then one
// with allocation failing, and one more once memory is back. Records what each attempt saw.
void Fill(BTextView* view, std::vector<std::string>* log)
{
    auto addLine = [&](const std::string& text) {
        int64 before = view->TextLength();
        view->Insert(before, text.c_str(), int32(text.size()));
        bool taken = view->TextLength() == before + int64(text.size());
        if (taken)
            view->Insert(view->TextLength(), "\n", 1);
        return taken;
    };
    while (view->TextLength() + 200 < kBlock)
        addLine(kLine);
    log->push_back("before " + std::to_string(view->TextLength()));
    const std::string crossing(300, 'y');
    tFailing = true;
    bool taken = addLine(crossing);
    tFailing = false;
    log->push_back(std::string(taken ? "taken " : "refused ") + std::to_string(view->TextLength()));
    log->push_back(
        std::string(addLine("after") ? "taken " : "refused ") + std::to_string(view->TextLength()));
}

class FillWindow : public BWindow {
public:
    FillWindow()
        : BWindow(BRect(10, 10, 340, 140), "Fill", B_DOCUMENT_WINDOW, 0)
    {
        BRect frame(0, 0, 316, 126);
        fText = new BTextView(frame, "text", frame, B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
        fText->MakeEditable(false);
        AddChild(fText);
    }

    void MessageReceived(BMessage* message) override
    {
        if (fSync.Handle(message))
            return;
        if (message->what == kMsgFill) {
            Fill(fText, &fLog);
            return;
        }
        BWindow::MessageReceived(message);
    }

    bool Sync() { return fSync.Sync(this); }

    BTextView* fText;
    std::vector<std::string> fLog;

private:
    kit::test::LooperSync fSync;
};

struct Outcome {
    std::vector<std::string> log;
    std::string text;
};

Outcome FillOnce(bool inOneMessage)
{
    auto* window = new FillWindow();
    window->Show();
    if (inOneMessage) {
        window->PostMessage(kMsgFill);
        EXPECT_TRUE(window->Sync());
        window->Lock();
    } else {
        window->Lock();
        Fill(window->fText, &window->fLog);
    }
    Outcome outcome { window->fLog, window->fText->Text() };
    window->Quit();
    return outcome;
}

} // namespace

TEST(TextViewRunMemory, ALineWithoutRoomIsRefusedAndTheRunBeforeItKept)
{
    Outcome alone = FillOnce(false);
    Outcome gathered = FillOnce(true);
    ASSERT_EQ(alone.log.size(), 3u);
    EXPECT_EQ(alone.log[1].substr(0, 8), "refused ") << "the fixture must make the line find no room";
    EXPECT_EQ(alone.log[2].substr(0, 6), "taken ") << "memory back, lines are taken again";
    EXPECT_EQ(gathered.log, alone.log);
    EXPECT_EQ(gathered.text.size(), alone.text.size());
    EXPECT_TRUE(gathered.text == alone.text);
    EXPECT_EQ(gathered.text.substr(gathered.text.size() - 6), "after\n");
}
