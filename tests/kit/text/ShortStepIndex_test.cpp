// The short-step index read back at every start it holds and between them, for steps on either side of
// what its 16 bits hold, runs that reach past them partway, and steps past 4 GiB.

#include "ShortStepIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Starts from 0 by the steps given, the last step repeated until `count` starts.
std::vector<int64> StartsBy(std::vector<int64> steps, int64 count)
{
    std::vector<int64> starts { 0 };
    for (int64 i = 1; i < count; i++)
        starts.push_back(starts.back() + steps[size_t(std::min<int64>(i - 1, int64(steps.size()) - 1))]);
    return starts;
}

} // namespace

TEST(ShortStepIndex, FindsEveryStartAndTheLineOfEveryOffset)
{
    struct Case {
        const char* why;
        std::vector<int64> starts;
    };
    std::vector<int64> oneFarLine = StartsBy({ 10, 10, 70'000, 10 }, 100);
    std::vector<int64> halfwayFar = StartsBy({ 3'000 }, 100); // steps reach 64 KiB 22 lines into a run
    std::vector<int64> atTheEdge = StartsBy({ 65'534, 1, 1 }, 70); // a step of exactly the largest kept
    std::vector<int64> equalStarts = StartsBy({ 0, 0, 5, 0 }, 90); // empty lines rise by nothing
    const Case cases[] = {
        { "only the first", { 0 } },
        { "short lines", StartsBy({ 137 }, 1000) },
        { "one line far past its run's start", oneFarLine },
        { "far lines partway through each run", halfwayFar },
        { "the largest step kept, then one past it", atTheEdge },
        { "steps of nothing", equalStarts },
        { "past 4 GiB", StartsBy({ 100, int64(5) << 30, 100 }, 80) },
    };
    for (const Case& c : cases) {
        kit::ShortStepIndex index;
        int64 far = 0;
        {
            size_t next = 1;
            far = index.FarAmong(int64(c.starts.size()) - 1, [&] { return c.starts[next++]; });
        }
        ASSERT_TRUE(index.Reserve(int64(c.starts.size()) - 1, far, c.starts.back())) << c.why;
        for (size_t i = 1; i < c.starts.size(); i++)
            index.Push(c.starts[i]);
        ASSERT_EQ(index.Count(), int64(c.starts.size())) << c.why;
        EXPECT_EQ(index.Back(), c.starts.back()) << c.why;
        for (size_t i = 0; i < c.starts.size(); i++) {
            const int64 start = c.starts[i];
            ASSERT_EQ(index.Start(int64(i)), start) << c.why << ", line " << i;
            // Lines starting at or before an offset: counted past every line that starts there too.
            auto notGreater = [&](int64 offset) {
                return int64(std::upper_bound(c.starts.begin(), c.starts.end(), offset) - c.starts.begin());
            };
            for (int64 offset : { start - 1, start, start + 1 })
                ASSERT_EQ(index.CountNotGreater(offset), notGreater(offset))
                    << c.why << ", offset " << offset;
        }
    }
}

TEST(ShortStepIndex, KeepsTheFarListForTheRunsThatNeedIt)
{
    std::vector<int64> starts = StartsBy({ 3'000 }, 64); // two runs of 32 lines, 93 KB each
    kit::ShortStepIndex index;
    size_t next = 1;
    // Lines 22 to 31 of each run start 64 KiB or more past it: twenty far lines in the two.
    EXPECT_EQ(index.FarAmong(63, [&] { return starts[next++]; }), 20);
    size_t again = 1;
    std::vector<int64> shortLines = StartsBy({ 200 }, 64);
    EXPECT_EQ(index.FarAmong(63, [&] { return shortLines[again++]; }), 0);
}
