// The feed of a Matches window without a window: the lines it lists for a query, over a log long enough to
// be searched in many pieces side by side, and as the log grows; and a window that does not take them.

#include "FindMessages.h"
#include "MatchFeed.h"
#include "MessageInbox.h"
#include "Patience.h"

#include <Looper.h>
#include <Message.h>
#include <TextDocument.h>
#include <TextSnapshot.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Stands in for the Matches window: counts the feed's word that it has found more. Runs from construction
// (final, as MessageInbox is); Stop() ends it.
class FeedWindow final : public BLooper {
public:
    FeedWindow()
        : BLooper("feed window")
    {
        Run();
    }

    void MessageReceived(BMessage* message) override
    {
        if (message->what != MSG_MATCHES_MORE)
            return BLooper::MessageReceived(message);
        std::lock_guard guard(fLock);
        fMore++;
        fArrived.notify_all();
    }

    // Waits for the word after the `seen` first; false after the time-out.
    bool WaitForMore(int32 seen, std::chrono::microseconds timeout = kPatienceDuration)
    {
        std::unique_lock guard(fLock);
        return fArrived.wait_for(guard, timeout, [&] { return fMore > seen; });
    }

    int32 More()
    {
        std::lock_guard guard(fLock);
        return fMore;
    }

    void Stop()
    {
        if (Lock())
            Quit();
    }

private:
    std::mutex fLock;
    std::condition_variable fArrived;
    int32 fMore = 0;
};

// Takes what the feed found, as a Matches window does, each time it says there is more.
class Taker {
public:
    Taker(TMatchFeed& feed, FeedWindow* window)
        : fFeed(feed)
        , fWindow(window)
    {
    }

    // Until the older log is read and at least `count` lines are in; false after the patience.
    bool WaitFor(size_t count)
    {
        while (fReading || fLines.size() < count) {
            if (!fWindow->WaitForMore(fSeen))
                return false;
            fSeen = fWindow->More();
            TakeOnce();
        }
        return true;
    }

    void TakeOnce()
    {
        TMatchFeed::Batch batch;
        fFeed.Take(&batch);
        // In one go: the log's older blocks are packed, and each read on its own would decode its block.
        size_t first = fLines.size();
        std::vector<kit::TextSnapshot::Piece> pieces;
        for (const TMatchFeed::Line& line : batch.lines)
            fLines.emplace_back(size_t(line.end - line.start), '\0');
        for (size_t i = 0; i < batch.lines.size(); i++) {
            const TMatchFeed::Line& line = batch.lines[i];
            pieces.push_back({ line.start, line.end - line.start, fLines[first + i].data() });
        }
        if (!pieces.empty())
            batch.source->CopyPieces(pieces.data(), pieces.size());
        fReading = batch.reading;
        fOutOfMemory = batch.outOfMemory;
    }

    const Lines& Found() const { return fLines; }
    bool Reading() const { return fReading; }

private:
    TMatchFeed& fFeed;
    FeedWindow* fWindow;
    Lines fLines;
    bool fReading = true;
    bool fOutOfMemory = false;
    int32 fSeen = 0;
};

std::string Joined(const Lines& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The log's own storage, whose snapshots the log window hands over: read in blocks, which a search cuts
// into chunks at line breaks.
std::shared_ptr<kit::TextDocument> Stored(const std::string& text)
{
    std::shared_ptr<kit::TextDocument> document = kit::TextDocument::Create();
    document->Insert(0, text.data(), int64(text.size()));
    return document;
}

class MatchFeedTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        fWindow->Stop();
        fLog->Stop();
    }

    FeedWindow* fWindow = new FeedWindow;
    kit::test::MessageInbox* fLog = new kit::test::MessageInbox;
};

} // namespace

// Each case is a small log and a query; the feed lists the lines that hold a match, in order, each once and
// whole.
TEST_F(MatchFeedTest, ListsTheLinesThatHoldAMatchEachOnceAndWhole)
{
    const Lines log = { "<13>r1: ge-0/0/1 down", "<13>r1: ge-0/0/1 up", "", "<13>r2: DOWN down Down",
        "down at the start", "at the end: down", "<13>r3: eth0 up" };
    struct Case {
        const char* why;
        struct {
            const char* text;
            bool matchCase;
            bool regex;
        } query;
        Lines lines;
    };
    const Case cases[] = {
        { "plain text, any case", { "down", false, false }, { log[0], log[3], log[4], log[5] } },
        { "plain text, the case counting", { "Down", true, false }, { log[3] } },
        { "an expression anchored at a line's start", { "^down", false, true }, { log[4] } },
        { "an expression anchored at its end", { "down$", false, true }, { log[0], log[3], log[5] } },
        { "an expression over the line", { "r[0-9]: .* up$", false, true }, { log[1], log[6] } },
        { "nothing matches", { "xyzzy", false, false }, {} },
        { "an invalid expression lists nothing", { "(ge", false, true }, {} },
    };
    for (const Case& c : cases) {
        TFindQuery query { c.query.text, c.query.matchCase, c.query.regex };
        TMatchFeed feed(query, kit::TextSnapshot::Of(Joined(log)), fWindow, fLog, 2);
        Taker taker(feed, fWindow);
        ASSERT_TRUE(taker.WaitFor(c.lines.size())) << c.why;
        EXPECT_EQ(taker.Found(), c.lines) << c.why;
    }
}

// Tens of megabytes, searched in chunks on two workers, handed over in order as they are found: every
// matching line in order, those at the edges of chunks too; then the lines of newer text, a line still being
// written once it is whole. The feed asks the log for newer text, saying how much it has.
TEST_F(MatchFeedTest, ListsAWholeLogSideBySideAndThenWhatArrives)
{
    Lines log;
    Lines expected;
    for (int32 i = 0; i < 400'000; i++) {
        std::string line = "<13>Dec 22 10:00:00 sw-core-1 kernel: ge-0/0/" + std::to_string(i % 48)
            + " seq=" + std::to_string(i) + std::string(size_t(i % 97), '.');
        if (i % 7 == 0)
            line += " link down";
        log.push_back(line);
        if (line.find("down") != std::string::npos)
            expected.push_back(line);
    }
    std::string older = Joined(log);
    ASSERT_GT(older.size(), size_t(32 << 20)) << "many chunks, a few for each worker at a time";
    std::shared_ptr<kit::TextDocument> stored = Stored(older);
    TMatchFeed feed(TFindQuery { "LINK DOWN", false, false }, stored->Snapshot(), fWindow, fLog, 2);
    Taker taker(feed, fWindow);
    ASSERT_TRUE(taker.WaitFor(expected.size()));
    EXPECT_EQ(taker.Found().size(), expected.size());
    EXPECT_TRUE(taker.Found() == expected) << "the lines, in order";

    BMessage wanted;
    ASSERT_TRUE(fLog->WaitFor(
        MSG_MATCHES_TEXT_WANTED, -1, [](const BMessage&) { return true; }, kPatienceDuration, &wanted));
    EXPECT_EQ(TMatchesTextWanted::FromMessage(wanted).length, int64(older.size()));
    EXPECT_TRUE(feed.WantsText()) << "what a log window taking a run of lines looks at";

    auto append = [&](const std::string& text) {
        stored->Insert(stored->Length(), text.data(), int64(text.size()));
        feed.TextGrew(stored->Snapshot());
    };
    append("new line 1, link down\nnew line 2, up\nnew line 3, link down, half");
    EXPECT_FALSE(feed.WantsText());
    expected.push_back("new line 1, link down");
    ASSERT_TRUE(taker.WaitFor(expected.size()));
    append(" written\n");
    expected.push_back("new line 3, link down, half written");
    ASSERT_TRUE(taker.WaitFor(expected.size()));
    EXPECT_EQ(Lines(taker.Found().end() - 2, taker.Found().end()), Lines(expected.end() - 2, expected.end()));
    EXPECT_EQ(taker.Found().size(), expected.size());
}

// A window that takes nothing leaves the feed waiting, its place in the log kept, with a word about once a
// second; once the window takes, every line comes, none lost.
TEST_F(MatchFeedTest, AWindowThatTakesNothingIsToldAgainAndLosesNothing)
{
    Lines log;
    for (int32 i = 0; i < 600'000; i++)
        log.push_back("seq=" + std::to_string(i) + std::string(32, '.'));
    std::string text = Joined(log);
    ASSERT_GT(log.size(), size_t(2 << 18)) << "more lines than may wait for the window";
    TMatchFeed feed(TFindQuery { "seq=", false, false }, Stored(text)->Snapshot(), fWindow, fLog, 1);
    ASSERT_TRUE(fWindow->WaitForMore(0));
    // Told again a second after the queue is full, which takes the search a while under the sanitizers.
    ASSERT_TRUE(fWindow->WaitForMore(1, std::chrono::seconds(3) + 3 * kPatienceDuration)) << "told again";
    Taker taker(feed, fWindow);
    taker.TakeOnce();
    EXPECT_TRUE(taker.Reading()) << "the feed waited with a full queue";
    EXPECT_LT(taker.Found().size(), log.size());
    ASSERT_TRUE(taker.WaitFor(log.size()));
    EXPECT_TRUE(taker.Found() == log);
}

// Feeds share the program's workers: while one whose window takes nothing waits with a full queue, another
// lists its whole log.
TEST_F(MatchFeedTest, AWindowThatTakesNothingHoldsUpNoOtherFeed)
{
    Lines stalled;
    for (int32 i = 0; i < 600'000; i++)
        stalled.push_back("seq=" + std::to_string(i) + std::string(32, '.'));
    TMatchFeed full(TFindQuery { "seq=", false, false }, Stored(Joined(stalled))->Snapshot(), fWindow, fLog);
    ASSERT_TRUE(fWindow->WaitForMore(0));
    ASSERT_TRUE(fWindow->WaitForMore(1, std::chrono::seconds(3) + 3 * kPatienceDuration))
        << "its queue is full";

    Lines log;
    for (int32 i = 0; i < 200'000; i++)
        log.push_back("line " + std::to_string(i) + (i % 3 == 0 ? " down" : " up") + std::string(40, '.'));
    Lines down;
    for (const std::string& line : log) {
        if (line.find(" down") != std::string::npos)
            down.push_back(line);
    }
    auto* window = new FeedWindow;
    {
        TMatchFeed feed(TFindQuery { "down", false, false }, Stored(Joined(log))->Snapshot(), window, fLog);
        Taker taker(feed, window);
        ASSERT_TRUE(taker.WaitFor(down.size()));
        EXPECT_TRUE(taker.Found() == down);
    }
    window->Stop();
}
