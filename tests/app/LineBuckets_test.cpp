// The marks' arithmetic, without a display: which lines the buckets hold as the log grows past them, which
// rows of a trough they mark, and their message.

#include <gtest/gtest.h>

#include "FindMessages.h"
#include "LineBuckets.h"
#include "MatchMarker.h"

#include <random>
#include <set>
#include <vector>

namespace {

TLineBuckets Marked(const std::vector<int64>& lines)
{
    TLineBuckets buckets;
    for (int64 line : lines)
        buckets.Mark(line);
    return buckets;
}

std::vector<int32> Rows(const TLineBuckets& buckets, int64 lines, int32 rows)
{
    std::vector<TLineBuckets::Row> marked;
    buckets.MarkedRows(lines, rows, &marked);
    std::vector<int32> indices;
    for (const TLineBuckets::Row& row : marked)
        indices.push_back(row.row);
    return indices;
}

} // namespace

TEST(LineBuckets, MergePairsAsTheLinesGoPastThem)
{
    const int64 kBuckets = TLineBuckets::kBuckets;
    struct Case {
        const char* why;
        std::vector<int64> lines;
        int64 linesPerBucket;
        std::vector<int32> buckets; // the marked ones
    };
    const Case cases[] = {
        { "nothing marked", {}, 1, {} },
        { "a line a bucket", { 0, 7, kBuckets - 1 }, 1, { 0, 7, int32(kBuckets - 1) } },
        { "the first line past them halves them", { 0, 3, kBuckets }, 2, { 0, 1, int32(kBuckets / 2) } },
        { "neighbours merge into one", { 6, 7, 2 * kBuckets - 1 }, 2, { 3, int32(kBuckets - 1) } },
        { "far past them, as often as it takes", { 1, 5000, 1'000'000'000 }, 262'144, { 0, 3814 } },
        { "a line before the first is none", { -1, 2 }, 1, { 2 } },
    };
    for (const Case& c : cases) {
        TLineBuckets buckets = Marked(c.lines);
        EXPECT_EQ(buckets.LinesPerBucket(), c.linesPerBucket) << c.why;
        std::vector<int32> marked;
        for (int32 bucket = 0; bucket < TLineBuckets::kBuckets; bucket++) {
            if (buckets.IsMarked(bucket))
                marked.push_back(bucket);
        }
        EXPECT_EQ(marked, c.buckets) << c.why;
        EXPECT_EQ(buckets.IsEmpty(), c.buckets.empty()) << c.why;
    }
}

// Marking the lines of a tally at once gives what marking them one by one does, wherever the tally starts
// and however dense its matches.
TEST(LineBuckets, MarkingATallyIsMarkingEachOfItsLines)
{
    std::mt19937_64 random(3);
    for (int64 first : { int64(0), int64(37), int64(4090), int64(1'000'003) }) {
        for (int32 oneIn : { 1, 3, 200, 20'000 }) {
            std::vector<uint64> matched(200);
            TLineBuckets each = Marked({ 5 }); // what was there before
            for (int64 i = 0; i < int64(matched.size()) * 64; i++) {
                if (random() % uint64(oneIn) == 0) {
                    matched[size_t(i / 64)] |= uint64(1) << (i % 64);
                    each.Mark(first + i);
                }
            }
            TLineBuckets atOnce = Marked({ 5 });
            atOnce.MarkLines(first, matched);
            EXPECT_EQ(atOnce, each) << "from line " << first << ", one line in " << oneIn;
        }
    }
}

TEST(LineBuckets, MarkTheRowsWhereTheirLinesBegin)
{
    struct Case {
        const char* why;
        std::vector<int64> marked;
        int64 lines; // in the text the trough stands for
        int32 rows;
        std::vector<int32> want;
    };
    const Case cases[] = {
        { "fewer lines than rows: the row of each line's top", { 0, 3, 9 }, 10, 100, { 0, 30, 90 } },
        { "as many lines as rows", { 0, 3, 9 }, 10, 10, { 0, 3, 9 } },
        { "more lines than rows: each row its share", { 0, 9, 10, 999 }, 1000, 100, { 0, 1, 99 } },
        { "lines that share a row mark it once", { 20, 21, 22 }, 1000, 10, { 0 } },
        { "a row's last line and the next row's first", { 99, 100 }, 1000, 10, { 0, 1 } },
        { "lines the text does not hold yet", { 5, 50 }, 40, 40, { 5 } },
        { "no rows", { 5 }, 40, 0, {} },
        { "no lines", { 5 }, 0, 40, {} },
        // 2^23 lines: buckets of 2048 lines, and a row of 700 stands for 11,983 lines.
        { "a long log, its first and last lines", { 0, (1 << 23) - 1 }, 1 << 23, 700, { 0, 699 } },
        { "a long log, a bucket across two rows", { 12'000, (1 << 23) - 1 }, 1 << 23, 700, { 0, 1, 699 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rows(Marked(c.marked), c.lines, c.rows), c.want) << c.why;
}

// However long the log, a row of the trough is marked exactly when a line in its share holds a match, but
// for a row beside one that is: a bucket is off by a row at most.
TEST(LineBuckets, AMarkIsOffByARowAtMost)
{
    std::mt19937_64 random(11);
    for (int64 lines : { int64(999), int64(123'457), int64(40'000'001) }) {
        for (int32 rows : { 97, 700, 2048 }) {
            std::set<int32> exact;
            TLineBuckets buckets;
            for (int32 i = 0; i < 40; i++) {
                int64 line = int64(random() % uint64(lines));
                buckets.Mark(line);
                exact.insert(int32(line * rows / lines));
            }
            buckets.Mark(lines - 1);
            exact.insert(int32((lines - 1) * rows / lines));
            std::vector<int32> marked = Rows(buckets, lines, rows);
            for (int32 row : exact)
                EXPECT_TRUE(std::binary_search(marked.begin(), marked.end(), row))
                    << lines << " lines, row " << row;
            for (int32 row : marked)
                EXPECT_TRUE(exact.count(row) + exact.count(row - 1) + exact.count(row + 1) > 0)
                    << lines << " lines in " << rows << " rows: row " << row
                    << " is marked far from any match";
        }
    }
}

TEST(LineBuckets, GoToTheWindowWhole)
{
    TFindMarks marks;
    marks.generation = 7;
    marks.lines = Marked({ 1, 64, 4000, 9000, 1'000'000 });
    TFindMarks read = TFindMarks::FromMessage(marks.ToMessage());
    EXPECT_EQ(read.generation, 7);
    EXPECT_EQ(read.lines, marks.lines);
    EXPECT_EQ(read.lines.LinesPerBucket(), 256);
    marks.lines = TLineBuckets();
    for (int64 line = 0; line < 300'000; line++)
        marks.lines.Mark(line); // a bucket of 128 lines, all of them matching
    EXPECT_EQ(TFindMarks::FromMessage(marks.ToMessage()).lines, marks.lines);
}

// A row counts the matching lines of the buckets that begin in it, out of all their lines: the share a mark
// is drawn as strong as.
TEST(LineBuckets, CountTheShareOfEachRowsLinesThatMatch)
{
    auto every = [](int64 from, int64 to, int64 step) {
        std::vector<int64> lines;
        for (int64 line = from; line < to; line += step)
            lines.push_back(line);
        return lines;
    };
    struct Case {
        const char* why;
        std::vector<int64> marked;
        int64 lines;
        int32 rows;
        std::vector<TLineBuckets::Row> want;
    };
    const Case cases[] = {
        { "one line of a row of ten", { 13 }, 100, 10, { { 1, 1, 10 } } },
        { "every line of a row", every(20, 30, 1), 100, 10, { { 2, 10, 10 } } },
        { "fewer lines than rows: a line a row", { 3 }, 10, 40, { { 12, 1, 1 } } },
        { "every other line everywhere, alike in every row", every(0, 40, 2), 40, 4,
            { { 0, 5, 10 }, { 1, 5, 10 }, { 2, 5, 10 }, { 3, 5, 10 } } },
        // 2^20 lines: buckets of 256 lines, rows of 4,096 lines, sixteen buckets each.
        { "a burst among sparse matches in a long log",
            [&] {
                std::vector<int64> lines = every(0, 1 << 20, 4096);
                for (int64 line = 8193; line < 8193 + 1000; line++)
                    lines.push_back(line);
                return lines;
            }(),
            1 << 20, 256, {} },
        { "the lines past the text are not counted", { 5, 41 }, 40, 4, { { 0, 1, 10 } } },
    };
    for (const Case& c : cases) {
        TLineBuckets buckets = Marked(c.marked);
        std::vector<TLineBuckets::Row> rows;
        buckets.MarkedRows(c.lines, c.rows, &rows);
        if (c.want.empty()) {
            ASSERT_EQ(rows.size(), size_t(c.rows)) << c.why;
            for (const TLineBuckets::Row& row : rows) {
                EXPECT_EQ(row.lines, 4096) << c.why;
                EXPECT_EQ(row.matched, row.row == 2 ? 1001 : 1) << c.why << ", row " << row.row;
            }
            continue;
        }
        EXPECT_EQ(rows, c.want) << c.why;
    }
}

// How strong a row's mark is, for the share of its lines that match: the lightest tick for a single line
// however long the row, full for every line, a light band for a few everywhere, and a burst well above it.
TEST(MatchMarker, AMarkGrowsWithTheShareOfItsLinesThatMatch)
{
    struct Case {
        const char* why;
        int64 matched, lines;
        float least, most;
    };
    const Case cases[] = {
        { "no line", 0, 100, 0, 0 },
        { "one line of one", 1, 1, 1, 1 },
        { "one line of a few", 1, 10, 0, 0 },
        { "one line of twenty thousand", 1, 20'000, 0, 0 },
        { "every line", 20'000, 20'000, 1, 1 },
        { "a few lines in every row: a light band", 4, 20'000, 0, 0.02f },
        { "a burst of a quarter of the row", 5'000, 20'000, 0.45f, 0.55f },
        { "half the lines", 10'000, 20'000, 0.7f, 0.71f },
        { "more than the row holds is every line", 30, 20, 1, 1 },
    };
    for (const Case& c : cases) {
        float strength = MarkStrength(c.matched, c.lines);
        EXPECT_GE(strength, c.least) << c.why;
        EXPECT_LE(strength, c.most) << c.why;
    }
    EXPECT_LT(MarkStrength(2, 100), MarkStrength(3, 100)) << "each line more shows";
}
