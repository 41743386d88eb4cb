// Snapshots of a text's storage: runs that never cut a line, in both directions, and bytes that stay as they
// were while the text goes on changing.

#include "TextBuffer.h"

#include <TextSnapshot.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Written out here and not taken from TextBuffer::kBlockSize; the cases named for block edges fall
// on them only while the two are equal.
const int64 kBlock = int64(1) << 20;

std::unique_ptr<kit::TextBuffer> BufferWith(const std::string& text)
{
    // Held by pointer so that a test can destroy the buffer while a snapshot of it lives on.
    // Nothing waits for packing here, unlike in the buffer's own tests.
    auto buffer = std::make_unique<kit::TextBuffer>();
    buffer->Append(text.data(), int64(text.size()));
    return buffer;
}

// Owns a copy of the run's bytes, so a run can be checked after the visit that passed it has
// ended.
struct VisitedRun {
    std::string text;
    int64 offset;
};

std::vector<VisitedRun> Runs(const kit::TextSnapshot& snapshot, int64 start, int64 end, bool backward)
{
    std::vector<VisitedRun> runs;
    auto collect = [&](std::string_view run, int64 offset) {
        runs.push_back(VisitedRun { std::string(run), offset });
        return true;
    };
    // Backward runs are returned in the order visited, the last of the range first; the caller
    // reverses them.
    if (backward)
        snapshot.VisitRunsBackward(start, end, collect);
    else
        snapshot.VisitRuns(start, end, collect);
    return runs;
}

// Lines of varied lengths, some far longer than a block, so that lines start, end and straddle everywhere.
std::string MixedText()
{
    std::string text;
    // The lines at i = 0, 97 and 194 are kBlock + 3 bytes long, and the third takes the text past
    // the size that ends the loop. The lines between have i % 331 bytes.
    for (int i = 0; text.size() < size_t(3 * kBlock + 12345); i++) {
        size_t length = i % 97 == 0 ? size_t(kBlock + 3) : size_t(i % 331);
        text.append(length, char('a' + i % 26));
        text += '\n';
    }
    // Leaves the text's last run to end at the range's end and not after a "\n".
    text += "no newline at the end";
    return text;
}

} // namespace

TEST(TextSnapshot, RunsCoverTheRangeInOrderAndNeverCutALine)
{
    const std::string text = MixedText();
    std::unique_ptr<kit::TextBuffer> buffer = BufferWith(text);
    std::shared_ptr<const kit::TextSnapshot> snapshot = buffer->Snapshot();
    ASSERT_EQ(snapshot->Length(), int64(text.size()));
    const int64 length = int64(text.size());

    struct Case {
        const char* why;
        int64 start, end;
    };
    // The first line takes offsets 0 to kBlock + 3 with its "\n", so the ranges starting at 1000,
    // kBlock - 1 and kBlock all begin inside it. 2 * kBlock and 2 * kBlock + 77 both fall inside
    // the second long line.
    const Case cases[] = {
        { "everything", 0, length },
        { "from mid-line to mid-line", 1000, 2 * kBlock + 77 },
        { "one block edge to the next", kBlock, 2 * kBlock },
        { "a byte either side of a block edge", kBlock - 1, kBlock + 1 },
        { "within one line", 5, 9 },
        { "empty", 400, 400 },
        { "past the end is clamped", length - 10, length + 1000 },
    };
    for (const Case& c : cases) {
        // The visit gets the end as the case gives it; only the expectation is clamped, so the
        // snapshot has to do its own clamping.
        int64 end = std::min(c.end, length);
        for (bool backward : { false, true }) {
            std::vector<VisitedRun> runs = Runs(*snapshot, c.start, c.end, backward);
            // Once reversed, backward runs must pass the same checks as forward ones, in rising
            // order.
            if (backward)
                std::reverse(runs.begin(), runs.end());
            std::string joined;
            // Where the next run must start. Requiring equality rules out both gaps and overlaps.
            int64 expected = c.start;
            for (const VisitedRun& run : runs) {
                ASSERT_EQ(run.offset, expected) << c.why << (backward ? " backward" : "");
                ASSERT_FALSE(run.text.empty()) << c.why;
                // A run starts at the range's start or after a "\n", and ends after one or at the range's
                // end.
                ASSERT_TRUE(run.offset == c.start || text[size_t(run.offset - 1)] == '\n') << c.why;
                int64 runEnd = run.offset + int64(run.text.size());
                ASSERT_TRUE(runEnd == end || text[size_t(runEnd - 1)] == '\n') << c.why;
                joined += run.text;
                expected = runEnd;
            }
            // Catches runs that stop short of the end. For the empty range no run may come at all,
            // so this stays at 400.
            EXPECT_EQ(expected, std::max(c.start, end)) << c.why;
            EXPECT_TRUE(joined == text.substr(size_t(c.start), size_t(std::max<int64>(0, end - c.start))))
                << c.why << (backward ? " backward" : "");
        }
    }
}

TEST(TextSnapshot, VisitingStopsWhenAskedTo)
{
    std::unique_ptr<kit::TextBuffer> buffer = BufferWith(MixedText());
    std::shared_ptr<const kit::TextSnapshot> snapshot = buffer->Snapshot();
    int calls = 0;
    auto stopAtOnce = [&](std::string_view, int64) {
        calls++;
        return false;
    };
    EXPECT_FALSE(snapshot->VisitRuns(0, snapshot->Length(), stopAtOnce));
    EXPECT_FALSE(snapshot->VisitRunsBackward(0, snapshot->Length(), stopAtOnce));
    // One call for each direction: returning false ends the visit at its first run, and the visit
    // itself reports false.
    EXPECT_EQ(calls, 2);
}

TEST(TextSnapshot, KeepsItsBytesWhateverHappensToTheText)
{
    const std::string text = MixedText();
    std::unique_ptr<kit::TextBuffer> buffer = BufferWith(text);
    std::shared_ptr<const kit::TextSnapshot> snapshot = buffer->Snapshot();

    const std::string more(1000, 'z');
    buffer->Append(more.data(), int64(more.size()));
    buffer->Erase(kBlock / 2, kBlock + 10); // cuts the first block short, then refills it
    buffer->Insert(kBlock / 2, more.data(), int64(more.size()));
    buffer->Clear();
    buffer->Append("gone", 4);
    // With the buffer destroyed, the snapshot alone has to keep the bytes alive.
    buffer.reset();

    std::string copy(text.size(), '\0');
    snapshot->Copy(0, int64(copy.size()), copy.data());
    EXPECT_TRUE(copy == text);
}

TEST(TextSnapshot, ReadsOnAnotherThreadWhileLinesArrive)
{
    std::unique_ptr<kit::TextBuffer> buffer = BufferWith(MixedText());
    std::shared_ptr<const kit::TextSnapshot> snapshot = buffer->Snapshot();
    // Copied before the reader starts and before any line arrives, as the text that reader must
    // still see at the end.
    std::string before(size_t(snapshot->Length()), '\0');
    snapshot->Copy(0, snapshot->Length(), before.data());

    std::string read;
    // The reader touches only the snapshot and its own string; the buffer is used by the main
    // thread alone.
    std::thread reader([&] {
        // Repeated passes give the reading time to overlap the appends. Each pass clears the
        // string, so the final comparison covers the last pass.
        for (int pass = 0; pass < 20; pass++) {
            read.clear();
            snapshot->VisitRuns(0, snapshot->Length(), [&](std::string_view run, int64) {
                read.append(run);
                return true;
            });
        }
    });
    const std::string line = "<13>Dec 22 10:00:00 host tag: a line arriving meanwhile\n";
    // At 56 bytes a line this adds 2,800,000 bytes, enough to cross at least two block edges while
    // the reader runs.
    for (int i = 0; i < 50000; i++)
        buffer->Append(line.data(), int64(line.size()));
    // The string belongs to the reader until it is joined, so it can be compared only after this.
    reader.join();
    EXPECT_TRUE(read == before);
}
