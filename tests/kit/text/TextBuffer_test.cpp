// The text storage read back every way the kit reads it (lines, bytes, copies, snapshots) once its older
// blocks are packed, and packed again once cold, for texts shaped to put lines on and across the block
// edges.

#include "BlockPacker.h"
#include "BlockRepacker.h"
#include "FailingAllocator.h"
#include "Patience.h"
#include "TextBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/prctl.h>

namespace {

// Armed by a test: the allocation of that number, counted from when it was armed among the re-packing
// threads' allocations, fails.
std::atomic<int> gRepackAllocations { 0 };
std::atomic<int> gFailingAllocation { -1 };

} // namespace

bool kit::test::AllocationFails()
{
    if (gFailingAllocation.load(std::memory_order_relaxed) < 0)
        return false;
    char name[16] = {};
    prctl(PR_GET_NAME, name);
    return strcmp(name, "BlockRepacker") == 0
        && gRepackAllocations.fetch_add(1, std::memory_order_relaxed) == gFailingAllocation.load();
}

namespace {

using kit::TextBuffer;

// Taken from the buffer itself, so the texts built below move with the block edges if the block
// size changes.
const int64 kBlock = TextBuffer::kBlockSize;

// Log-like lines, which pack well; `length` bytes each with the "\n".
std::string Lines(int64 total, int64 length, int seed)
{
    std::string text;
    // Whole lines are added until the total is reached or passed; the cut to the exact size comes
    // after the loop.
    for (int64 n = 0; int64(text.size()) < total; n++) {
        std::string line = "<13>Dec 22 10:00:" + std::to_string(n % 60) + " host" + std::to_string(seed)
            + " tag[" + std::to_string(n) + "]: ";
        // Pads the header with one letter up to the wanted length, leaving a byte for the "\n". A
        // header longer than that would be cut instead, so the line length holds either way.
        line.resize(size_t(length - 1), char('a' + n % 26));
        text += line + '\n';
    }
    // Cuts the last line wherever the total falls, so the text may end without a "\n". Lines(5000,
    // 50, 2) happens to end with one, being exactly 100 lines.
    text.resize(size_t(total));
    return text;
}

// Text whose "\n" lands exactly on `offset - 1`, so that a line starts right at `offset`.
std::string LineEndingAt(int64 offset)
{
    // The lines fill offsets 0 to offset - 2, which leaves offset - 1 for the "\n".
    std::string text = Lines(offset - 1, 100, 1);
    return text + '\n';
}

struct Case {
    const char* why;
    std::string text;
};

std::vector<Case> Cases()
{
    std::string random;
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 generator(5);
    // Runs 1000 bytes past the first block, so that block is random throughout while the second is
    // mostly the log-like text appended to it, which can pack.
    for (int64 i = 0; i < kBlock + 1000; i++)
        random += i % 120 == 119 ? '\n' : char(generator());
    // The sizes decide what sits on an edge. In the first case the text is one block long and ends
    // with "\n", so its last line is empty and starts at kBlock, the text's length. In the case of
    // empty lines, the six "\n" take offsets kBlock - 3 to kBlock + 2, three on each side of the
    // edge. The line longer than a block starts at 1000 and ends at kBlock + 1010.
    return {
        { "exactly one block, ending with its line, sealed with nothing after it", LineEndingAt(kBlock) },
        { "a line ends at each block edge",
            LineEndingAt(kBlock) + LineEndingAt(kBlock) + Lines(5000, 50, 2) },
        { "a line spans each block edge", Lines(2 * kBlock + 777, 1000, 3) },
        { "empty lines at and around the edge",
            Lines(kBlock - 3, 80, 4) + "\n\n\n\n\n\n" + Lines(kBlock, 80, 5) + "\n\n" },
        { "1500-byte lines, as long as a datagram", Lines(3 * kBlock + 5, 1501, 6) },
        { "a line longer than a block",
            Lines(1000, 100, 7) + std::string(size_t(kBlock + 10), 'x') + "\nend" },
        { "random bytes that do not pack, then text that does", random + Lines(kBlock + 99, 120, 8) },
    };
}

// Fills a buffer with the text in appends of a few lines, as a log grows, and waits for the packing.
void Fill(TextBuffer& buffer, const std::string& text)
{
    // ASSERT_TRUE can stand only in a function returning void, so the buffer comes in by
    // reference. A failure leaves Fill alone, and the calling test goes on.
    for (size_t done = 0; done < text.size();) {
        size_t length = std::min<size_t>(text.size() - done, 4000);
        ASSERT_TRUE(buffer.Append(text.data() + done, int64(length)));
        done += length;
    }
    // Without this wait, the number of packed blocks a test sees would depend on timing.
    ASSERT_TRUE(kit::BlockPacker::WaitUntilIdle(kPatience));
}

std::vector<int64> LineStarts(const std::string& text)
{
    std::vector<int64> starts { 0 };
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\n')
            starts.push_back(int64(i + 1));
    }
    return starts;
}

// Offsets where reading is most likely to go wrong: the block edges and the ends, either side.
std::vector<int64> TrickyOffsets(int64 length)
{
    // The length itself is included: it is a valid place to ask for a line, though there is no
    // byte to read there.
    std::vector<int64> offsets { 0, 1, length - 1, length };
    for (int64 edge = kBlock; edge < length; edge += kBlock) {
        for (int64 d : { -2, -1, 0, 1 })
            offsets.push_back(edge + d);
    }
    std::mt19937_64 generator(9);
    // The remainder needs a text that is not empty.
    for (int i = 0; i < 200; i++)
        offsets.push_back(int64(generator() % uint64(length)));
    offsets.erase(
        std::remove_if(offsets.begin(), offsets.end(), [&](int64 o) { return o < 0 || o > length; }),
        offsets.end());
    return offsets;
}

void ExpectSameText(const TextBuffer& buffer, const std::string& text, const char* why)
{
    // The plain string is the model for each check here. The length and line count are asserted
    // first because the loop below indexes the expected starts by the buffer's own line count.
    ASSERT_EQ(buffer.Length(), int64(text.size())) << why;
    std::vector<int64> starts = LineStarts(text);
    ASSERT_EQ(buffer.LineCount(), int64(starts.size())) << why;
    std::string scratch;
    int64 longest = 0;
    for (int64 line = 0; line < buffer.LineCount(); line++) {
        // A line's end leaves out its "\n"; the last line has none and ends with the text. For
        // "ab\ncd" the ends are 2 and 5.
        int64 end = line + 1 < int64(starts.size()) ? starts[size_t(line + 1)] - 1 : int64(text.size());
        ASSERT_EQ(buffer.LineStart(line), starts[size_t(line)]) << why << ", line " << line;
        ASSERT_EQ(buffer.LineEnd(line), end) << why << ", line " << line;
        std::string_view expected
            = std::string_view(text).substr(size_t(starts[size_t(line)]), size_t(end - starts[size_t(line)]));
        // Compared inside ASSERT_TRUE, so a mismatch reports the line number and not the text,
        // which can be longer than a block.
        ASSERT_TRUE(buffer.Line(line, scratch) == expected) << why << ", line " << line;
        longest = std::max(longest, end - starts[size_t(line)]);
    }
    EXPECT_EQ(buffer.LongestLine(), longest) << why;

    std::vector<int64> offsets = TrickyOffsets(int64(text.size()));
    for (int64 offset : offsets) {
        int64 line = std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin() - 1;
        ASSERT_EQ(buffer.LineAt(offset), line) << why << ", offset " << offset;
        if (offset < int64(text.size())) {
            ASSERT_EQ(buffer.At(offset), text[size_t(offset)]) << why << ", offset " << offset;
        }
    }
    std::shared_ptr<const kit::TextSnapshot> snapshot = buffer.Snapshot();
    ASSERT_NE(snapshot, nullptr);
    // Offsets are taken two by two as the ends of a range. Around an edge that gives edge - 2 to
    // edge - 1 and edge to edge + 1, a single byte each; the random pairs give long ranges, in
    // either order, hence the min and max.
    for (size_t i = 0; i + 1 < offsets.size(); i += 2) {
        int64 start = std::min(offsets[i], offsets[i + 1]);
        int64 length = std::max(offsets[i], offsets[i + 1]) - start;
        std::string expected = text.substr(size_t(start), size_t(length));
        ASSERT_TRUE(buffer.Substring(start, length) == expected) << why << ", " << start << "+" << length;
        // Copy writes through a bare pointer, so the string must have its full length beforehand.
        std::string copied(size_t(length), '\0');
        snapshot->Copy(start, length, copied.data());
        ASSERT_TRUE(copied == expected) << why << ", snapshot " << start << "+" << length;
    }
    std::string visited;
    // The runs joined in the order visited must give the whole text, with nothing missing or
    // repeated.
    snapshot->VisitRuns(0, snapshot->Length(), [&](std::string_view run, int64) {
        visited.append(run);
        return true;
    });
    EXPECT_TRUE(visited == text) << why;
}

} // namespace

TEST(TextBuffer, ReadsBackEveryWayOncePacked)
{
    for (const Case& c : Cases()) {
        TextBuffer buffer;
        Fill(buffer, c.text);
        // Shows that the case reads packed blocks; if nothing had packed, the comparison below
        // could pass on raw bytes alone.
        EXPECT_GT(buffer.CountPackedBlocks(), 0) << c.why;
        ExpectSameText(buffer, c.text, c.why);
    }
}

TEST(TextBuffer, KeepsABlockThatDoesNotPackRaw)
{
    std::string random;
    std::mt19937 generator(3);
    // Two full blocks and ten bytes over, so there are complete blocks that could have been
    // packed, and the count of 0 below means something.
    for (int64 i = 0; i < 2 * kBlock + 10; i++)
        random += char(generator()); // printable bytes alone still pack to about five sixths
    TextBuffer buffer;
    Fill(buffer, random);
    EXPECT_EQ(buffer.CountPackedBlocks(), 0);
    ExpectSameText(buffer, random, "random bytes");
}

// What a person copies: from a line in a block packed long ago to the line still being written.
TEST(TextBuffer, CopiesFromAPackedBlockIntoTheLiveOne)
{
    const std::string text = Lines(3 * kBlock + 4321, 121, 11);
    TextBuffer buffer;
    Fill(buffer, text);
    // Three full blocks are packed and the remaining 4321 bytes are still live, which the
    // selections below depend on.
    ASSERT_EQ(buffer.CountPackedBlocks(), 3);
    struct Selection {
        const char* why;
        int64 start, end;
    };
    // The last selection covers the second and third blocks whole, then ten bytes of the live one.
    const Selection selections[] = {
        { "a packed line to the end", 1000, int64(text.size()) },
        { "all of it", 0, int64(text.size()) },
        { "the whole of a packed block and a bit of the live one", kBlock, 3 * kBlock + 10 },
    };
    std::shared_ptr<const kit::TextSnapshot> snapshot = buffer.Snapshot();
    for (const Selection& s : selections) {
        std::string copied(size_t(s.end - s.start), '\0');
        snapshot->Copy(s.start, s.end - s.start, copied.data());
        EXPECT_TRUE(copied == text.substr(size_t(s.start), size_t(s.end - s.start))) << s.why;
    }
}

TEST(TextBuffer, InsertsAndErasesInPackedText)
{
    std::string text = Lines(3 * kBlock + 100, 130, 12);
    TextBuffer buffer;
    Fill(buffer, text);
    struct Edit {
        const char* why;
        int64 offset, erase;
        std::string insert;
    };
    // The edits build on each other, so each offset is into the text as the earlier ones left it.
    // The first three change the length by +10, -300 and -5, so the last starts from 3 * kBlock -
    // 195 bytes and leaves 2 * kBlock - 195.
    const Edit edits[] = {
        { "insert lines into the first block", 500, 0, "new\nlines\n" },
        { "erase across a block edge", kBlock - 50, 300, "" },
        { "replace at the very start", 0, 10, "start" },
        { "erase the whole of the second block", kBlock, kBlock, "" },
    };
    for (const Edit& e : edits) {
        // Each edit is an erase followed by an insert at the same offset. Either half may be empty
        // and must still succeed. Erase takes an end offset, while the string's erase below takes
        // a count.
        ASSERT_TRUE(buffer.Erase(e.offset, e.offset + e.erase)) << e.why;
        ASSERT_TRUE(buffer.Insert(e.offset, e.insert.data(), int64(e.insert.size()))) << e.why;
        text.erase(size_t(e.offset), size_t(e.erase));
        text.insert(size_t(e.offset), e.insert);
        // The text is read only once any packing the edit set off has finished.
        ASSERT_TRUE(kit::BlockPacker::WaitUntilIdle(kPatience));
        ExpectSameText(buffer, text, e.why);
    }
}

TEST(TextBuffer, AShortTextGivenBlocksInTheMiddle)
{
    std::string text = "first line\nlast line\n";
    TextBuffer buffer;
    Fill(buffer, text);
    const std::string middle = Lines(2 * kBlock + 300, 110, 14);
    // Offset 11 is just past "first line\n", so the inserted text begins at the start of the
    // second line.
    ASSERT_TRUE(buffer.Insert(11, middle.data(), int64(middle.size())));
    text.insert(11, middle);
    ASSERT_TRUE(kit::BlockPacker::WaitUntilIdle(kPatience));
    // The text was 21 bytes before the insert, so a packed block can only come from the inserted
    // middle.
    EXPECT_GT(buffer.CountPackedBlocks(), 0);
    ExpectSameText(buffer, text, "a short text given two blocks in the middle");
}

// The snapshot taken before an edit keeps reading what it saw, packed blocks and all.
TEST(TextBuffer, SnapshotsOutliveEditsAndClear)
{
    const std::string text = Lines(2 * kBlock + 500, 140, 13);
    TextBuffer buffer;
    Fill(buffer, text);
    std::shared_ptr<const kit::TextSnapshot> snapshot = buffer.Snapshot();
    // Removes exactly one block's length, from inside the first block to inside the second, so
    // both blocks the snapshot covers are cut into.
    ASSERT_TRUE(buffer.Erase(100, kBlock + 100));
    ASSERT_TRUE(buffer.Append("more", 4));
    buffer.Clear();
    std::string copied(text.size(), '\0');
    // Read only after the buffer has been cleared, so the bytes must come from what the snapshot
    // holds.
    snapshot->Copy(0, int64(copied.size()), copied.data());
    EXPECT_TRUE(copied == text);
}

namespace {

// Lines as varied as a log's, for a dictionary to learn from: `length` bytes of them with their "\n"s.
std::string VariedLines(int64 total, int seed)
{
    std::mt19937 random { uint32(seed) };
    const char* const tags[] = { "sshd", "kernel", "dhcpd", "named", "cron", "postfix/smtpd" };
    std::string text;
    while (int64(text.size()) < total) {
        text += "<" + std::to_string(random() % 190) + ">Jan  5 02:" + std::to_string(10 + random() % 50)
            + " host-" + std::to_string(random() % 40) + " " + tags[random() % 6] + "["
            + std::to_string(random() % 30000) + "]: from 10." + std::to_string(random() % 256) + "."
            + std::to_string(random() % 256) + " port " + std::to_string(random() % 65536) + " key "
            + std::to_string(random()) + '\n';
    }
    text.resize(size_t(total));
    return text;
}

// Blocks go cold at once for the length of a test.
class Repacking : public ::testing::Test {
protected:
    Repacking() { kit::BlockRepacker::SetColdAfter(0); }
    ~Repacking() override { kit::BlockRepacker::SetColdAfter(60'000'000); }
};

} // namespace

TEST_F(Repacking, ReadsBackEveryWayOnceRepacked)
{
    std::vector<Case> cases = Cases();
    cases.push_back({ "lines varied enough to learn a dictionary from", VariedLines(9 * kBlock + 17, 15) });
    for (const Case& c : cases) {
        TextBuffer buffer;
        Fill(buffer, c.text);
        ASSERT_TRUE(kit::BlockRepacker::WaitUntilIdle(kPatience * 3)) << c.why;
        EXPECT_GT(buffer.CountRepackedBlocks(), 0) << c.why;
        ExpectSameText(buffer, c.text, c.why);
    }
}

// Threads reading a snapshot all along, as searches do, while its blocks are packed again under them.
TEST_F(Repacking, ASnapshotReadWhileItsBlocksAreRepacked)
{
    kit::BlockRepacker::SetColdAfter(60'000'000);
    const std::string text = VariedLines(6 * kBlock + 999, 16);
    TextBuffer buffer;
    Fill(buffer, text);
    std::shared_ptr<const kit::TextSnapshot> snapshot = buffer.Snapshot();
    std::atomic<bool> done { false };
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; t++) {
        readers.emplace_back([&, t] {
            std::mt19937_64 random { uint64(t) };
            std::string copied;
            while (!done.load()) {
                int64 start = int64(random() % text.size());
                int64 length
                    = std::min<int64>(int64(random() % uint64(2 * kBlock)), int64(text.size()) - start);
                copied.resize(size_t(length));
                snapshot->Copy(start, length, copied.data());
                wrong += copied != std::string_view(text).substr(size_t(start), size_t(length));
            }
        });
    }
    kit::BlockRepacker::SetColdAfter(0);
    bool idle = kit::BlockRepacker::WaitUntilIdle(kPatience * 3);
    done = true;
    for (std::thread& reader : readers)
        reader.join();
    ASSERT_TRUE(idle);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(buffer.CountRepackedBlocks(), 6);
    ExpectSameText(buffer, text, "re-packed under its readers");
}

// Turned off (a program close to its memory limit), the re-packer leaves the blocks as they are, and takes
// every one of them once it is on again.
TEST_F(Repacking, WaitsWhileOffAndTakesEveryBlockOnceOn)
{
    const std::string text = VariedLines(4 * kBlock + 333, 17);
    kit::BlockRepacker::Allow(false);
    TextBuffer buffer;
    Fill(buffer, text);
    EXPECT_FALSE(kit::BlockRepacker::WaitUntilIdle(300'000));
    EXPECT_EQ(buffer.CountRepackedBlocks(), 0);
    kit::BlockRepacker::Allow(true);
    ASSERT_TRUE(kit::BlockRepacker::WaitUntilIdle(kPatience * 3));
    EXPECT_EQ(buffer.CountRepackedBlocks(), 4);
    ExpectSameText(buffer, text, "re-packed once allowed");
}

// Each of the re-packer's allocations in turn fails, for one block or another: every block reads back
// as it was, re-packed or left as it was packed.
TEST_F(Repacking, KeepsABlockAsItWasWhenMemoryIsShort)
{
    bool allSucceeded = false;
    for (int failing = 0; failing < 100 && !allSucceeded; failing++) {
        const std::string text = VariedLines(3 * kBlock + 5, 17 + failing);
        TextBuffer buffer;
        kit::BlockRepacker::SetColdAfter(60'000'000);
        Fill(buffer, text);
        gRepackAllocations = 0;
        gFailingAllocation = failing;
        kit::BlockRepacker::SetColdAfter(0);
        ASSERT_TRUE(kit::BlockRepacker::WaitUntilIdle(kPatience * 3));
        gFailingAllocation = -1;
        allSucceeded = gRepackAllocations.load() <= failing;
        if (allSucceeded) {
            EXPECT_EQ(buffer.CountRepackedBlocks(), 3);
        }
        ExpectSameText(buffer, text, ("allocation " + std::to_string(failing) + " failing").c_str());
    }
    EXPECT_TRUE(allSucceeded) << "the re-packer still allocates after 100 allocations";
}
