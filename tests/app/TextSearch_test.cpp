// Tallying a range of the log on the workers: its matches, its lines, and which of them hold a match,
// exact across the chunks the workers take, wherever the range starts.

#include <gtest/gtest.h>

#include "Matcher.h"
#include "TextSearch.h"
#include "WorkerPool.h"

#include <TextSnapshot.h>

#include <string>
#include <vector>

TEST(TextSearch, TalliesTheLinesThatHoldMatches)
{
    // About 13 MB of lines of every length from 0 to 699 bytes: chunks of 4 MiB end anywhere in a word of
    // lines. Line i holds a match when i % 7 == 0, two when i % 91 == 0.
    const int64 kLines = 40'000;
    std::string text;
    std::vector<int64> starts;
    for (int64 i = 0; i < kLines; i++) {
        starts.push_back(int64(text.size()));
        std::string line(size_t(i * 7919 % 700), '.');
        if (i % 7 == 0)
            line += " down";
        if (i % 91 == 0)
            line = "down " + line;
        text += line + "\n";
    }
    std::shared_ptr<const kit::TextSnapshot> snapshot = kit::TextSnapshot::Of(text);
    for (int32 workers : { 1, 4 }) {
        for (int64 first : { int64(0), int64(1), int64(12'345) }) {
            TWorkerPool pool(workers, "tally worker");
            TMatchers matchers(TFindQuery { "DOWN", false, false }, pool.Count());
            TTextSearch search(pool, matchers, *snapshot, [] { return false; });
            std::optional<TTextSearch::Tally> tally
                = search.TallyLines(starts[size_t(first)], int64(text.size()));
            ASSERT_TRUE(tally.has_value());
            int64 matches = 0;
            std::vector<int64> want;
            std::vector<int64> got;
            for (int64 i = first; i < kLines; i++) {
                matches += (i % 7 == 0 ? 1 : 0) + (i % 91 == 0 ? 1 : 0);
                if (i % 7 == 0)
                    want.push_back(i - first);
            }
            for (int64 bit = 0; bit < int64(tally->matched.size()) * 64; bit++) {
                if ((tally->matched[size_t(bit / 64)] >> (bit % 64) & 1) != 0)
                    got.push_back(bit);
            }
            EXPECT_EQ(tally->lines, kLines - first) << workers << " workers, from line " << first;
            EXPECT_EQ(tally->matches, matches) << workers << " workers, from line " << first;
            EXPECT_EQ(got, want) << workers << " workers, from line " << first;
        }
    }
}
