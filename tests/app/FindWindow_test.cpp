// The Find window without a display: what its keys send to the log window, and its status line.

#include <gtest/gtest.h>

#include "FindMessages.h"
#include "FindWindow.h"
#include "InputEvents.h"
#include "Patience.h"

#include <AppDefs.h>
#include <Message.h>
#include <TextControl.h>
#include <Window.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

using namespace kit::test::input;

namespace {

// Stands in for the log window: keeps the finds it is sent.
class Owner : public BWindow {
public:
    Owner()
        : BWindow(BRect(10, 175, 340, 315), "Kelvane", B_DOCUMENT_WINDOW, 0)
    {
    }

    void MessageReceived(BMessage* message) override
    {
        if (message->what != MSG_FIND)
            return BWindow::MessageReceived(message);
        // This runs on the window's own thread while the test's thread reads fFinds, so both sides
        // take fLock.
        std::lock_guard guard(fLock);
        fFinds.push_back(*message);
        fArrived.notify_all();
    }

    // The finds once there are `count` of them, or after the time-out.
    std::vector<BMessage> WaitForFinds(size_t count)
    {
        std::unique_lock guard(fLock);
        // On a time-out the result is shorter than `count`, so callers check its size before
        // indexing into it.
        fArrived.wait_for(guard, kPatienceDuration, [&] { return fFinds.size() >= count; });
        return fFinds;
    }

private:
    std::mutex fLock;
    std::condition_variable fArrived;
    std::vector<BMessage> fFinds;
};

// Takes a reference so that a temporary such as KeyDown(B_ESCAPE) can be posted, as PostMessage
// wants a pointer.
void Post(BLooper* looper, const BMessage& message)
{
    looper->PostMessage(&message);
}

} // namespace

TEST(FindWindow, TypingReturnAndShiftReturnAskTheLogWindow)
{
    Owner* owner = new Owner;
    owner->Show();
    TFindWindow* find = new TFindWindow(owner, owner->Frame());
    EXPECT_EQ(find->Type(), B_FLOATING_WINDOW);
    EXPECT_GT(find->Frame().left, owner->Frame().right) << "placed beside the log window";
    find->Show();
    // One key at a time: the window reads its controls when it sends, which is after the key.
    const BMessage keys[] = { KeyDown("G"), KeyDown("e"), KeyDown(B_ENTER), KeyDown(B_ENTER, B_SHIFT_KEY),
        KeyDown(B_TAB), KeyDown(" ") };
    std::vector<BMessage> finds;
    for (const BMessage& key : keys) {
        Post(find, key);
        // Tab only moves the focus and sends no find, so waiting after it would use up the whole
        // time-out. The other keys each add one: six keys, five finds.
        if (key.FindString("bytes")[0] != B_TAB)
            finds = owner->WaitForFinds(finds.size() + 1);
    }
    // Stops the test here if a find went missing, since the loop below indexes all five.
    ASSERT_EQ(finds.size(), 5u);
    struct Want {
        const char* text;
        int32 direction;
        bool matchCase;
    };
    // Direction is 0 when the text or an option changes, 1 for Return and -1 for Shift+Return. The
    // last find comes from the space, which ticks the match-case box that Tab moved to.
    const Want wants[] = { { "G", 0, false }, { "Ge", 0, false }, { "Ge", 1, false }, { "Ge", -1, false },
        { "Ge", 0, true } };
    for (size_t i = 0; i < 5; i++) {
        TFindCommand command = TFindCommand::FromMessage(finds[i]);
        EXPECT_EQ(command.query.text, wants[i].text) << i;
        EXPECT_EQ(command.direction, wants[i].direction) << i;
        EXPECT_EQ(command.query.matchCase, wants[i].matchCase) << i;
        EXPECT_FALSE(command.query.regex) << i;
    }

    // Escape hides the window and keeps what was typed; so does the window manager's close.
    Post(find, KeyDown(B_ESCAPE));
    // The window handles a posted message on its own thread, some time after Post returns, so its
    // state is polled until it is hidden or the time-out has passed.
    auto hidden = [&] {
        for (auto deadline = std::chrono::steady_clock::now() + kPatienceDuration;
             std::chrono::steady_clock::now() < deadline;)
            if (find->IsHidden())
                return true;
        return false;
    };
    EXPECT_TRUE(hidden());
    // Shown again first, or the next check would pass on the hiding that Escape did.
    find->Show();
    find->PostMessage(B_QUIT_REQUESTED);
    EXPECT_TRUE(hidden());
    // The window's controls belong to its thread, so it is locked before they are read. Quit needs
    // the lock too and deletes the window, so `find` must not be used after it.
    ASSERT_TRUE(find->Lock());
    // Match case is true because of the space typed earlier; neither way of closing reset it.
    EXPECT_EQ(find->Query(), (TFindQuery { "Ge", true, false }));
    find->Quit();
    // The log window goes last, as the Find window was made with a pointer to it.
    if (owner->Lock())
        owner->Quit();
}

TEST(FindWindow, StatusLineSaysWhatTheSearchFound)
{
    struct Case {
        const char* why;
        TFindStatus status;
        const char* text;
    };
    // Builds the status of a successful search; only the cases where the match has moved off pass
    // `onScreen` as false.
    auto found
        = [](int64 index, int64 total, bool wrapped, bool forward, bool complete, bool onScreen = true) {
              TFindStatus status;
              status.searched = true;
              status.found = true;
              status.onScreen = onScreen;
              status.index = index;
              status.total = total;
              status.wrapped = wrapped;
              status.forward = forward;
              status.complete = complete;
              return status;
          };
    TFindStatus invalid;
    invalid.searched = true;
    invalid.error = "missing ): (ge";
    TFindStatus notFound;
    notFound.searched = true;
    // A total above zero without `found` means the matches came after the search had failed: with
    // 2 the line reads "Not found; 2 arrived since".
    TFindStatus arrivedSince = notFound;
    arrivedSince.total = 2;
    TFindStatus outOfMemory;
    outOfMemory.searched = true;
    outOfMemory.outOfMemory = true;
    // Some fields silence others. While the count is incomplete no numbers show, so 3 of 5 reads
    // "Found, counting". Once the match has moved off, its index and the wrapping are left out, so
    // 3 of 17, wrapped, reads "17 matches".
    const Case cases[] = {
        { "nothing searched yet", TFindStatus(), "" },
        { "found and counted", found(3, 17, false, true, true), "3 of 17" },
        { "wrapped forward", found(1, 17, true, true, true), "Wrapped to the top: 1 of 17" },
        { "wrapped backward", found(17, 17, true, false, true), "Wrapped to the bottom: 17 of 17" },
        { "still counting", found(3, 5, false, true, false), "Found, counting" },
        { "the match moved off since", found(3, 17, true, true, true, false), "17 matches" },
        { "the only match moved off since", found(1, 1, false, true, true, false), "1 match" },
        { "moved off while still counting", found(3, 5, false, true, false, false), "Counting" },
        { "not found", notFound, "Not found" },
        { "not found, then some arrived", arrivedSince, "Not found; 2 arrived since" },
        { "an invalid expression", invalid, "Invalid expression: missing ): (ge" },
        { "no memory for a snapshot of the log", outOfMemory, "Not enough memory to search the log" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.status.Text(), c.text) << c.why;
}
