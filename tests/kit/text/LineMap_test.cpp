// A line map over a growing text: its text is the lines it was given, each with its "\n", read from the
// other text without a copy; its snapshots stay as they were; and it costs about six bytes a line.

#include <LineMap.h>
#include <TextDocument.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Hears what a view would.
class Listener : public kit::TextDocument::Observer {
public:
    void TextInserted(int64 offset, int64 length, int64 line) override
    {
        heard.push_back(std::to_string(offset) + "+" + std::to_string(length) + "@" + std::to_string(line));
    }
    void TextErased(int64, int64, int64) override { heard.push_back("erased"); }
    void TextCleared() override { heard.push_back("cleared"); }
    std::vector<std::string> heard;
};

std::string Whole(const kit::TextDocument& document)
{
    return document.Substring(0, document.Length());
}

// Returns the visited text in reading order whichever way the visit went. Going backward reverses
// the order of the runs but not the text inside each, so those runs are joined from the last heard
// to the first.
std::string Visited(const kit::TextSnapshot& snapshot, int64 start, int64 end, bool backward)
{
    std::vector<std::string> runs;
    auto collect = [&](std::string_view run, int64) {
        runs.emplace_back(run);
        return true;
    };
    if (backward)
        snapshot.VisitRunsBackward(start, end, collect);
    else
        snapshot.VisitRuns(start, end, collect);
    std::string text;
    if (backward) {
        for (auto run = runs.rbegin(); run != runs.rend(); ++run)
            text += *run;
    } else {
        for (const std::string& run : runs)
            text += run;
    }
    return text;
}

} // namespace

TEST(LineMap, ShowsTheLinesItIsGivenAsTheyStandInTheOtherText)
{
    std::shared_ptr<kit::TextDocument> log = kit::TextDocument::Create();
    // The lines start at 0, 9, 19 and 28, and the text ends at 39.
    const std::string text = "alpha up\nbeta down\ngamma up\ndelta down\n";
    log->Insert(0, text.data(), int64(text.size()));
    kit::LineMap map(log->Snapshot());
    Listener listener;
    map.AddObserver(&listener);

    EXPECT_TRUE(map.AddLine(log->LineStart(1), log->LineEnd(1)));
    EXPECT_TRUE(map.AddLine(log->LineStart(3), log->LineEnd(3)));
    EXPECT_FALSE(map.AddLine(log->LineStart(2), log->LineEnd(2))) << "before the last one added";
    EXPECT_FALSE(map.AddLine(0, text.size() + 5)) << "past the snapshot's end";

    EXPECT_EQ(Whole(map), "beta down\ndelta down\n");
    // Two lines are mapped, but the last "\n" opens an empty third line, which LineCount includes.
    EXPECT_EQ(map.CountMapped(), 2);
    EXPECT_EQ(map.LineCount(), 3);
    EXPECT_EQ(map.SourceStart(1), log->LineStart(3));
    std::string scratch;
    EXPECT_EQ(map.Line(1, scratch), "delta down");
    // "beta down\n" fills offsets 0 to 9, so 9 is its "\n" and 10 begins the next line.
    // LongestLine leaves the "\n" out: "delta down" has 10 characters.
    EXPECT_EQ(map.LineAt(10), 1);
    EXPECT_EQ(map.At(9), '\n');
    EXPECT_EQ(map.LongestLine(), 10);
    EXPECT_FALSE(map.Insert(0, "x", 1)) << "a map only shows";
    // Only the two accepted lines are heard; refused calls must notify nobody.
    EXPECT_EQ(listener.heard, (std::vector<std::string> { "0+10@0", "10+11@1" }));

    // The log grows; lines from later in it come with a newer snapshot of it.
    const std::string later = "epsilon down\n";
    log->Insert(log->Length(), later.data(), int64(later.size()));
    // The map still holds the older snapshot, which ends at 39, just where this line starts. After
    // SetSource the same call succeeds, and the lines mapped before stay.
    EXPECT_FALSE(map.AddLine(log->LineStart(4), log->LineEnd(4))) << "not in the map's snapshot yet";
    map.SetSource(log->Snapshot());
    EXPECT_TRUE(map.AddLine(log->LineStart(4), log->LineEnd(4)));
    EXPECT_EQ(Whole(map), "beta down\ndelta down\nepsilon down\n");
}

TEST(LineMap, SnapshotsStayAsTheyWereAndNeverCutALine)
{
    std::shared_ptr<kit::TextDocument> log = kit::TextDocument::Create();
    std::string text;
    for (int i = 0; i < 3000; i++)
        text += "line " + std::to_string(i) + (i % 3 == 0 ? " match\n" : "\n");
    log->Insert(0, text.data(), int64(text.size()));
    kit::LineMap map(log->Snapshot());
    std::string expected;
    // LineCount includes the empty line after the last "\n", hence the - 1. Steps of 3 pick the
    // lines that end in " match".
    for (int64 line = 0; line < log->LineCount() - 1; line += 3) {
        ASSERT_TRUE(map.AddLine(log->LineStart(line), log->LineEnd(line)));
        expected += log->Substring(log->LineStart(line), log->LineLength(line)) + "\n";
    }
    // Taken before the map is offered more lines and checked afterwards against the text as it
    // stood here.
    std::shared_ptr<const kit::TextSnapshot> snapshot = map.Snapshot();
    for (int64 line = 1; line < log->LineCount() - 1; line += 3)
        map.AddLine(log->LineStart(line + 1), log->LineEnd(line + 1)); // the map goes on growing

    ASSERT_EQ(snapshot->Length(), int64(expected.size()));
    std::string copied(expected.size(), '\0');
    snapshot->Copy(0, snapshot->Length(), copied.data());
    EXPECT_EQ(copied, expected);
    struct Range {
        int64 start, end;
    };
    for (Range range : { Range { 0, int64(expected.size()) }, Range { 7, 300 }, Range { 12, 13 } }) {
        std::string want = expected.substr(size_t(range.start), size_t(range.end - range.start));
        EXPECT_EQ(Visited(*snapshot, range.start, range.end, false), want);
        EXPECT_EQ(Visited(*snapshot, range.start, range.end, true), want);
    }
    // find gives the first "\n", so finding it at the last position rules out a second line in the
    // same run.
    snapshot->VisitRuns(0, snapshot->Length(), [](std::string_view run, int64) {
        EXPECT_EQ(run.find('\n'), run.size() - 1) << "a run is one line with its \"\\n\"";
        return true;
    });
}

TEST(LineMap, AddsLinesInBatchesUpToTheFirstItRefuses)
{
    std::shared_ptr<kit::TextDocument> log = kit::TextDocument::Create();
    const std::string text = "a1\nbb2\n\nccc3\ndddd4\n"; // lines at 0, 3, 7 (empty), 8, 13
    log->Insert(0, text.data(), int64(text.size()));
    using Span = kit::LineMap::Span;
    struct Case {
        const char* why;
        std::vector<Span> lines;
        int64 added;
        const char* text;
    };
    // A span leaves out its "\n", so { 7, 7 } is the empty line. A refused span ends the batch:
    // lines before it stay, and later ones aren't tried. After { 8, 12 }, the refused { 3, 6 }
    // also keeps out { 13, 18 }, which would have been in order.
    const Case cases[] = {
        { "every line, the empty one too", { { 0, 2 }, { 3, 6 }, { 7, 7 }, { 8, 12 }, { 13, 18 } }, 5,
            "a1\nbb2\n\nccc3\ndddd4\n" },
        { "some of them", { { 3, 6 }, { 13, 18 } }, 2, "bb2\ndddd4\n" },
        { "stops at one out of order", { { 8, 12 }, { 3, 6 }, { 13, 18 } }, 1, "ccc3\n" },
        { "stops at one past the text", { { 0, 2 }, { 13, 40 } }, 1, "a1\n" },
        { "stops at one that ends before it starts", { { 3, 2 }, { 8, 12 } }, 0, "" },
        { "none", {}, 0, "" },
    };
    for (const Case& c : cases) {
        kit::LineMap map(log->Snapshot());
        EXPECT_EQ(map.AddLines(c.lines.data(), int64(c.lines.size())), c.added) << c.why;
        EXPECT_EQ(Whole(map), c.text) << c.why;
        EXPECT_EQ(map.CountMapped(), c.added) << c.why;
    }
}

TEST(LineMap, ListsLongLinesAmongShortOnesExactly)
{
    std::shared_ptr<kit::TextDocument> log = kit::TextDocument::Create();
    std::string text;
    const size_t lengths[] = { 12, 70'000, 3'000, 0, 140'000, 40 };
    for (int i = 0; i < 200; i++)
        text += std::string(lengths[i % 6], char('a' + i % 26)) + "\n";
    log->Insert(0, text.data(), int64(text.size()));
    kit::LineMap map(log->Snapshot());
    std::string expected;
    for (int64 line = 0; line < log->LineCount() - 1; line += 1 + line % 2) {
        ASSERT_TRUE(map.AddLine(log->LineStart(line), log->LineEnd(line)));
        expected += log->Substring(log->LineStart(line), log->LineLength(line)) + "\n";
    }
    ASSERT_EQ(Whole(map), expected);
    for (int64 line = 0; line < map.CountMapped(); line++) {
        ASSERT_EQ(map.LineAt(map.LineStart(line)), line);
        // The "\n" at LineEnd belongs to the line it closes, not to the next one. For an empty
        // line it is at the same offset as LineStart.
        ASSERT_EQ(map.LineAt(map.LineEnd(line)), line) << "its \"\\n\"";
        ASSERT_EQ(int64(expected.find('\n', size_t(map.LineStart(line)))), map.LineEnd(line));
    }
}
