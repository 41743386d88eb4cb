// The finder over a real text view's snapshots: next and previous, wrapping, counting as lines arrive, and a
// newer search abandoning an older one.

#include <gtest/gtest.h>

#include "Finder.h"
#include "MessageInbox.h"
#include "Patience.h"

#include <Message.h>
#include <TextView.h>
#include <Thread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string>

namespace {

using Inbox = kit::test::MessageInbox;

BMessage WaitForResult(Inbox& inbox, int64 generation)
{
    BMessage found;
    inbox.WaitFor(
        MSG_FIND_RESULT, generation, [](const BMessage&) { return true; }, kPatienceDuration, &found);
    return found;
}

// The count once it has caught up with the text and says `total`.
BMessage WaitForCount(Inbox& inbox, int64 generation, int64 total)
{
    BMessage found;
    inbox.WaitFor(
        MSG_FIND_COUNT, generation,
        [&](const BMessage& message) {
            return message.GetBool("complete", false) && message.GetInt64("total", -1) == total;
        },
        kPatienceDuration, &found);
    return found;
}

class FinderTest : public testing::Test {
protected:
    void SetUp() override
    {
        fInbox = new Inbox;
        fText = std::make_unique<BTextView>(BRect(0, 0, 99, 99), "log", BRect(0, 0, 99, 99), 0, 0);
    }
    void TearDown() override
    {
        fFinder.reset();
        fInbox->Stop();
    }

    void Append(const std::string& line)
    {
        fText->Insert(fText->TextLength(), (line + "\n").c_str(), int32(line.size() + 1));
    }

    int64 Find(const char* text, int64 from, bool forward, bool regex = false)
    {
        TFindRequest request;
        request.query = TFindQuery { text, false, regex };
        request.from = from;
        request.forward = forward;
        return fFinder->Find(fText->Snapshot(), request);
    }

    Inbox* fInbox = nullptr;
    std::unique_ptr<BTextView> fText;
    std::unique_ptr<TFinder> fFinder;
};

} // namespace

TEST_F(FinderTest, FindsForwardAndBackwardAndWraps)
{
    // Big enough for several chunks on several threads, with the matches far apart.
    std::string filler(200, '.');
    for (int32 i = 0; i < 100'000; i++)
        Append(i == 10 || i == 50'000 || i == 99'990 ? "<13> ge-0/0/7 down " + filler
                                                     : "<13> eth0 up " + filler);
    int64 first = fText->OffsetAt(int64(10)) + 5;
    int64 middle = fText->OffsetAt(int64(50'000)) + 5;
    int64 last = fText->OffsetAt(int64(99'990)) + 5;
    int64 end = fText->TextLength();

    struct Case {
        const char* why;
        const char* text;
        bool regex;
        int64 from;
        bool forward;
        bool found;
        int64 start;
        bool wrapped;
    };
    const Case cases[] = {
        { "next from the top", "GE-0/0/7", false, 0, true, true, first, false },
        { "next from the first match's end", "ge-0/0/7", false, first + 8, true, true, middle, false },
        { "next from the last wraps to the top", "ge-0/0/7", false, last + 8, true, true, first, true },
        { "next from the end wraps", "ge-0/0/7", false, end, true, true, first, true },
        { "previous from the end", "ge-0/0/7", false, end, false, true, last, false },
        { "previous from the middle match's start", "ge-0/0/7", false, middle, false, true, first, false },
        { "previous from the first wraps to the bottom", "ge-0/0/7", false, first, false, true, last, true },
        { "a match where the search starts counts", "ge-0/0/7", false, middle, true, true, middle, false },
        { "regex from the end, wrapping", "ge-0/0/[0-9]+ .*down", true, end, true, true, first, true },
        { "regex backward", "ge-0/0/[0-9]+ .*down", true, end, false, true, last, false },
        { "not found", "ge-0/0/8", false, 0, true, false, 0, false },
    };
    fFinder = std::make_unique<TFinder>(fInbox, 4);
    for (const Case& c : cases) {
        int64 generation = Find(c.text, c.from, c.forward, c.regex);
        BMessage result = WaitForResult(*fInbox, generation);
        ASSERT_EQ(result.what, MSG_FIND_RESULT) << c.why;
        EXPECT_EQ(result.GetBool("found", !c.found), c.found) << c.why;
        if (c.found) {
            EXPECT_EQ(result.GetInt64("start", -1), c.start) << c.why;
            EXPECT_EQ(result.GetInt64("end", -1), c.start + (c.regex ? 13 : 8)) << c.why;
            EXPECT_EQ(result.GetBool("wrapped", !c.wrapped), c.wrapped) << c.why;
        }
    }
}

// Nothing found, and why: an empty log, an invalid expression, or one too large for the memory it may have.
// The search after those finds again.
TEST_F(FinderTest, SaysWhyASearchFindsNothing)
{
    fFinder = std::make_unique<TFinder>(fInbox, 2);
    TFindResult empty = TFindResult::FromMessage(WaitForResult(*fInbox, Find("x", 0, true)));
    EXPECT_EQ(empty.generation, 1);
    EXPECT_FALSE(empty.found);
    EXPECT_EQ(empty.error, "");
    EXPECT_FALSE(empty.outOfMemory);

    Append("a line");
    struct Case {
        const char* why;
        const char* text;
        bool regex;
        bool found;
        const char* error;
        bool outOfMemory;
    };
    const Case cases[] = {
        { "an invalid expression", "(a", true, false, "missing ): (a", false },
        { "too large for its memory", "\\pL{1000}", true, false, "", true },
        { "the next search", "a line", false, true, "", false },
    };
    for (const Case& c : cases) {
        int64 generation = Find(c.text, 0, true, c.regex);
        TFindResult result = TFindResult::FromMessage(WaitForResult(*fInbox, generation));
        EXPECT_EQ(result.generation, generation) << c.why;
        EXPECT_EQ(result.found, c.found) << c.why;
        EXPECT_EQ(result.error, c.error) << c.why;
        EXPECT_EQ(result.outOfMemory, c.outOfMemory) << c.why;
    }
}

// Threads the system has no room for: a finder without its own says so, and one without its workers
// searches on its own thread.
TEST_F(FinderTest, GoesWithoutTheThreadsItCannotHave)
{
    Append("a line");
    kit::FailThreadStarts(B_NO_MEMORY, "finder");
    EXPECT_EQ(TFinder(fInbox, 2).InitCheck(), B_NO_MEMORY);
    kit::FailThreadStarts(B_NO_MEMORY, "find worker");
    fFinder = std::make_unique<TFinder>(fInbox, 2);
    kit::FailThreadStarts(B_OK);
    ASSERT_EQ(fFinder->InitCheck(), B_OK);
    EXPECT_EQ(fFinder->CountThreads(), 1);
    EXPECT_TRUE(TFindResult::FromMessage(WaitForResult(*fInbox, Find("line", 0, true))).found);
}

TEST_F(FinderTest, CountsTheWholeLogAndWhatArrivesAfter)
{
    for (int32 i = 0; i < 20'000; i++)
        Append(i % 1000 == 0 ? "port ge-0/0/1 down, ge-0/0/2 down" : "nothing here to see");
    fFinder = std::make_unique<TFinder>(fInbox, 3);
    // The third match: the second line's first.
    int64 generation = Find("ge-0/0/", fText->OffsetAt(int64(1000)), true);
    BMessage count = WaitForCount(*fInbox, generation, 40);
    EXPECT_EQ(count.GetInt64("index", -1), 3);

    // Lines arrive; the window hands the finder a snapshot when it asks for one.
    for (int32 i = 0; i < 5; i++)
        Append("ge-0/0/9 down");
    BMessage asked;
    ASSERT_TRUE(fInbox->WaitFor(
        MSG_FIND_TEXT_WANTED, -1, [](const BMessage&) { return true; }, kPatienceDuration, &asked));
    fFinder->TextGrew(fText->Snapshot());
    count = WaitForCount(*fInbox, generation, 45);
    EXPECT_EQ(count.GetInt64("total", -1), 45);
    EXPECT_EQ(count.GetInt64("index", -1), 3);

    // Lines without a match arrive before the next search: the count says it is complete again once it has
    // been through them, though the total stays as it was.
    for (int32 i = 0; i < 1000; i++)
        Append("nothing to see");
    int64 next = Find("ge-0/0/", fText->OffsetAt(int64(1000)), true);
    count = WaitForCount(*fInbox, next, 45);
    EXPECT_TRUE(count.GetBool("complete", false));
}

// The marks come from the count: which lines hold a match, across the chunks the workers take, and the lines
// that arrive after; and, once a query's search is done, a matcher of it for the window.
TEST_F(FinderTest, MarksTheLinesThatHoldMatchesAndHandsTheWindowAMatcher)
{
    // About 9 MB, for chunks that start anywhere in a word of lines.
    const std::string filler(200, '.');
    TLineBuckets expected;
    int64 total = 0;
    for (int32 i = 0; i < 40'000; i++) {
        bool twice = i % 997 == 3;
        Append(i % 997 == 0 || twice
                ? "port ge-0/0/1 down" + std::string(twice ? ", ge-0/0/2 down " : " ") + filler
                : "nothing here to see " + filler);
        if (i % 997 == 0 || twice) {
            expected.Mark(i);
            total += twice ? 2 : 1;
        }
    }
    auto marksAre = [&](int64 generation, const TLineBuckets& lines) {
        BMessage found;
        return fInbox->WaitFor(
            MSG_FIND_MARKS, generation,
            [&](const BMessage& message) { return TFindMarks::FromMessage(message).lines == lines; },
            kPatienceDuration, &found);
    };
    fFinder = std::make_unique<TFinder>(fInbox, 4);
    int64 generation = Find("GE-0/0/", 0, true);
    WaitForCount(*fInbox, generation, total);
    EXPECT_TRUE(marksAre(generation, expected));
    BMessage ready;
    ASSERT_TRUE(fInbox->WaitFor(
        MSG_FIND_MATCHER, generation, [](const BMessage&) { return true; }, kPatienceDuration, &ready));
    std::shared_ptr<const TMatcher> matcher = fFinder->TakeMatcher(generation);
    ASSERT_NE(matcher, nullptr);
    EXPECT_EQ(matcher->Query(), (TFindQuery { "GE-0/0/", false, false }));
    EXPECT_TRUE(matcher->IsValid());
    EXPECT_EQ(fFinder->TakeMatcher(generation), nullptr) << "handed over twice";

    for (int32 i = 0; i < 3; i++)
        Append(i == 1 ? "ge-0/0/9 down" : "up");
    expected.Mark(40'001);
    BMessage asked;
    ASSERT_TRUE(fInbox->WaitFor(
        MSG_FIND_TEXT_WANTED, -1, [](const BMessage&) { return true; }, kPatienceDuration, &asked));
    fFinder->TextGrew(fText->Snapshot());
    EXPECT_TRUE(marksAre(generation, expected)) << "the line that arrived is not marked";
}

TEST_F(FinderTest, ANewerSearchAbandonsAnOlderOne)
{
    for (int32 i = 0; i < 200'000; i++)
        Append("<13> a line of a long log, nothing in it " + std::to_string(i));
    fFinder = std::make_unique<TFinder>(fInbox, 2);
    for (const char* typed : { "n", "no", "not", "noth", "nothi", "nothin", "nothing-at-all" })
        Find(typed, 0, false);
    int64 newest = Find("line of a long log, nothing in it 199999", 0, false);
    BMessage result = WaitForResult(*fInbox, newest);
    EXPECT_TRUE(result.GetBool("found", false));
    EXPECT_EQ(result.GetInt64("start", -1), fText->OffsetAt(int64(199'999)) + 7);
}

// A snapshot whose reading waits until it is let go: a search of it is running, and held there.
class HeldSnapshot : public kit::TextSnapshot {
public:
    explicit HeldSnapshot(std::shared_ptr<const kit::TextSnapshot> text)
        : fText(std::move(text))
    {
    }

    int64 Length() const override { return fText->Length(); }
    void Copy(int64 offset, int64 length, char* out) const override { fText->Copy(offset, length, out); }
    bool VisitRuns(int64 start, int64 end, const RunVisitor& visit) const override
    {
        Hold();
        return fText->VisitRuns(start, end, visit);
    }
    bool VisitRunsBackward(int64 start, int64 end, const RunVisitor& visit) const override
    {
        Hold();
        return fText->VisitRunsBackward(start, end, visit);
    }

    bool WaitUntilRead() const
    {
        std::unique_lock guard(fLock);
        return fChanged.wait_for(guard, kPatienceDuration, [&] { return fRead; });
    }
    void LetGo() const
    {
        std::lock_guard guard(fLock);
        fHeld = false;
        fChanged.notify_all();
    }

private:
    void Hold() const
    {
        std::unique_lock guard(fLock);
        fRead = true;
        fChanged.notify_all();
        fChanged.wait(guard, [&] { return !fHeld; });
    }

    std::shared_ptr<const kit::TextSnapshot> fText;
    mutable std::mutex fLock;
    mutable std::condition_variable fChanged;
    mutable bool fRead = false;
    mutable bool fHeld = true;
};

// Typing ahead gives up the first search of a query for the next one, of the same query: the window is
// still offered a matcher of it, once a search of it has run to its end.
TEST_F(FinderTest, AMatcherComesThoughTheQuerysFirstSearchWasGivenUp)
{
    Append("a line");
    auto held = std::make_shared<HeldSnapshot>(fText->Snapshot());
    fFinder = std::make_unique<TFinder>(fInbox, 2);
    TFindRequest request;
    request.query = TFindQuery { "line", false, false };
    int64 first = fFinder->Find(held, request);
    ASSERT_TRUE(held->WaitUntilRead());
    int64 next = fFinder->Find(fText->Snapshot(), request);
    held->LetGo();
    BMessage ready;
    ASSERT_TRUE(fInbox->WaitFor(
        MSG_FIND_MATCHER, next, [](const BMessage&) { return true; }, kPatienceDuration, &ready));
    EXPECT_NE(fFinder->TakeMatcher(next), nullptr);
    EXPECT_EQ(fInbox->Count(MSG_FIND_RESULT), 1) << "the first search was not given up; generation " << first;
}

// A sender controls how long its lines are. An expression that takes milliseconds a line over long random
// ones still gives way at once to the next search, even in text that comes as one run (nothing in its layout
// cuts it up), and letting the finder go does not wait for it.
TEST_F(FinderTest, ACostlySearchGivesWayAtOnce)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> printable(' ', '~');
    std::string lines;
    for (int32 i = 0; i < 3000; i++) {
        for (int32 j = 0; j < 1400; j++)
            lines += char(printable(random));
        lines += '\n';
    }
    std::shared_ptr<const kit::TextSnapshot> log = kit::TextSnapshot::Of(lines);
    std::shared_ptr<const kit::TextSnapshot> other = kit::TextSnapshot::Of("another log\n");
    fFinder = std::make_unique<TFinder>(fInbox, 4);
    TFindRequest costly;
    costly.query = TFindQuery { "(?:.{0,100}){10}Q", true, true };
    int64 generation = fFinder->Find(log, costly);
    ASSERT_TRUE(TFindResult::FromMessage(WaitForResult(*fInbox, generation)).found);
    BMessage counting;
    ASSERT_TRUE(fInbox->WaitFor(
        MSG_FIND_COUNT, generation, [](const BMessage&) { return true; }, kPatienceDuration, &counting));

    TFindRequest next;
    next.query = TFindQuery { "log", false, false };
    int64 nextGeneration = fFinder->Find(other, next);
    BMessage result = WaitForResult(*fInbox, nextGeneration);
    EXPECT_TRUE(TFindResult::FromMessage(result).found) << "the next search waited for the costly one";

    fFinder->Find(log, costly);
    fFinder.reset();
}
