// The Find window without a display: what its keys send to the log window, and its status line, shown whole.

#include <gtest/gtest.h>

#include "FindMessages.h"
#include "FindWindow.h"
#include "InputEvents.h"
#include "LooperSync.h"
#include "Patience.h"
#include "WrapText.h"

#include <AppDefs.h>
#include <Message.h>
#include <StringView.h>
#include <TextControl.h>
#include <Window.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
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

    // Runs on this window's own thread while the test waits on another, so the list of finds is
    // shared between two threads and touched only under fLock.
    void MessageReceived(BMessage* message) override
    {
        if (message->what != MSG_FIND)
            return BWindow::MessageReceived(message);
        std::lock_guard guard(fLock);
        // Keeps a copy, because the looper deletes the message it dispatched once this returns.
        fFinds.push_back(*message);
        fArrived.notify_all();
    }

    // The finds once there are `count` of them, or after the time-out.
    std::vector<BMessage> WaitForFinds(size_t count)
    {
        std::unique_lock guard(fLock);
        // The condition is checked before the first wait, so finds that came before the call count
        // and return at once. A time-out is not reported here: the caller gets a shorter list and
        // has to check its size.
        fArrived.wait_for(guard, kPatienceDuration, [&] { return fFinds.size() >= count; });
        // The copy is made while the guard is still held, so a find arriving meanwhile cannot
        // change the list under it.
        return fFinds;
    }

private:
    std::mutex fLock;
    std::condition_variable fArrived;
    std::vector<BMessage> fFinds;
};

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
        // Tab asks for no find, so waiting after it would last until the time-out. The other five
        // keys bring one find each, and waiting for one more than the last count keeps them in
        // step.
        if (key.FindString("bytes")[0] != B_TAB)
            finds = owner->WaitForFinds(finds.size() + 1);
    }
    // Fatal on a mismatch, since the loop below reads finds[0] to finds[4].
    ASSERT_EQ(finds.size(), 5u);
    struct Want {
        const char* text;
        int32 direction;
        bool matchCase;
    };
    // In the order of the keys: each typed letter searches with direction 0, Return asks for 1 and
    // Shift+Return for -1. The space after Tab turns matchCase on and searches again, with the
    // text still "Ge".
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
    // The window handles what was posted on its own thread, so its state is polled until it is
    // hidden or the time is up.
    auto hidden = [&] {
        for (auto deadline = std::chrono::steady_clock::now() + kPatienceDuration;
             std::chrono::steady_clock::now() < deadline;)
            if (find->IsHidden())
                return true;
        return false;
    };
    EXPECT_TRUE(hidden());
    // Shown again first; otherwise the next hidden() would be true at once because of Escape and
    // prove nothing about the close.
    find->Show();
    find->PostMessage(B_QUIT_REQUESTED);
    EXPECT_TRUE(hidden());
    // The close only hid the window, so the pointer is still good. Query() reads the window's
    // state and Quit() needs the lock; Quit() also deletes the window, which is why no Unlock()
    // follows.
    ASSERT_TRUE(find->Lock());
    EXPECT_EQ(find->Query(), (TFindQuery { "Ge", true, false }));
    find->Quit();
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
    // onScreen is true unless given; just the three cases whose match has moved off pass false.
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
    // Still not found, but with a total of 2: matches counted after the search came back empty.
    TFindStatus arrivedSince = notFound;
    arrivedSince.total = 2;
    TFindStatus outOfMemory;
    outOfMemory.searched = true;
    outOfMemory.outOfMemory = true;
    // The cases also fix which fact wins. A match that moved off drops its index and the wrap, so
    // index 3 of 17 with wrapped set reads "17 matches". An incomplete count shows no number, so 3
    // of 5 so far reads "Found, counting".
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

// A status wider than the window is shown whole: the window widens for it (here, with no screen to keep
// within, as far as it needs), and keeps that width while shown; hidden, it is its own size again.
TEST(FindWindow, ALongStatusIsShownWhole)
{
    Owner* owner = new Owner;
    owner->Show();
    TFindWindow* find = new TFindWindow(owner, owner->Frame());
    find->Show();
    ASSERT_TRUE(find->Lock());
    // Read under the lock, as the shown window is already running on its own thread.
    float ownWidth = find->Frame().Width();
    find->Unlock();
    const std::string kLong = "Invalid expression: missing ): interface (GigabitEthernet0/0/1 is down, line "
                              "protocol is down, and the rest of what was typed";
    BMessage status(MSG_FIND_STATUS);
    status.AddString("status", kLong.c_str());
    find->PostMessage(&status);
    // The text is compared too, because the status before it could fit and pass before the message
    // is handled. The last test wants the view to end short of the window's right edge.
    auto shownWhole = [&] {
        BStringView* view = find->StatusView();
        float width = 0;
        float height = 0;
        view->GetPreferredSize(&width, &height);
        return view->Text() == kLong && width <= view->Frame().Width() && height <= view->Frame().Height()
            && view->Frame().right < find->Bounds().right;
    };
    EXPECT_TRUE(kit::test::WaitUntilLocked(find, shownWhole));
    ASSERT_TRUE(find->Lock());
    EXPECT_GT(find->Frame().Width(), ownWidth);
    find->Unlock();

    BMessage shorter(MSG_FIND_STATUS);
    shorter.AddString("status", "3 of 17");
    find->PostMessage(&shorter);
    EXPECT_TRUE(kit::test::WaitUntilLocked(find, [&] {
        // Waiting for the new text makes the width count only after the shorter status has
        // arrived; the window was already wide before that.
        return strcmp(find->StatusView()->Text(), "3 of 17") == 0 && find->Frame().Width() > ownWidth;
    })) << "kept its width while shown";
    Post(find, KeyDown(B_ESCAPE));
    EXPECT_TRUE(kit::test::WaitUntilLocked(find, [&] {
        return find->IsHidden() && find->Frame().Width() == ownWidth;
    })) << "its own size again once hidden";
    ASSERT_TRUE(find->Lock());
    find->Quit();
    if (owner->Lock())
        owner->Quit();
}

// Wrapped at spaces where it can, inside a word only where the word alone is wider, never inside a UTF-8
// character; each character is a unit wide here.
TEST(WrapText, BreaksAtSpacesAndOnlyWhereItMust)
{
    auto measure = [](std::string_view text) {
        float characters = 0;
        for (char c : text)
            characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        return characters;
    };
    struct Case {
        const char* why;
        const char* text;
        float width;
        const char* wrapped;
    };
    // With width 12, "missing ):" takes 10 and adding " interface" would make 20, so the line
    // breaks there; "interface (Gigabit" would be 18, so it breaks again. With width 0.5 no
    // character fits, yet each line still takes one.
    const Case cases[] = {
        { "fits", "3 of 17", 10, "3 of 17" },
        { "empty", "", 10, "" },
        { "at the last space that fits", "missing ): interface (Gigabit", 12,
            "missing ):\ninterface\n(Gigabit" },
        { "exactly as wide", "abcd efgh", 4, "abcd\nefgh" },
        { "a word wider than the line", "abcdefghij", 4, "abcd\nefgh\nij" },
        { "spaces at a break go", "ab    cd", 3, "ab\ncd" },
        { "whole UTF-8 characters", "\u00e9\u00e9\u00e9\u00e9\u00e9", 2,
            "\u00e9\u00e9\n\u00e9\u00e9\n\u00e9" },
        { "narrower than a character", "ab", 0.5f, "a\nb" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapText(c.text, c.width, measure), c.wrapped) << c.why;
}
