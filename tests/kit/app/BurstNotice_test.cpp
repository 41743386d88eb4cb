// Complaints said once per burst of the same cause, and again once the cause has been quiet a while.

#include "BurstNotice.h"

#include <gtest/gtest.h>

#include <string>

TEST(BurstNotice, SaysEachCauseOncePerBurst)
{
    const bigtime_t quiet = kit::BurstNotice::kQuiet;
    struct Case {
        const char* why;
        const char* cause;
        bigtime_t when;
        bool said;
    };
    const Case cases[] = {
        { "the first time", "pointer held", 0, true },
        { "at once again", "pointer held", 1'000, false },
        { "another cause meanwhile", "X error 9", 2'000, true },
        { "again and again, each within the quiet time of the last", "pointer held", quiet - 1, false },
        { "the burst goes on", "pointer held", 2 * quiet - 2, false },
        { "the other cause, quiet long enough", "X error 9", 2 * quiet + 2'000, true },
        { "after a quiet time: a new burst", "pointer held", 4 * quiet, true },
    };
    kit::BurstNotice notice;
    for (const Case& c : cases)
        EXPECT_EQ(notice.ShouldSay(c.cause, c.when), c.said) << c.why;
}

// However many causes come, each new one is said: the oldest are forgotten to make room.
TEST(BurstNotice, ManyCausesAreEachSaid)
{
    kit::BurstNotice notice;
    for (int i = 0; i < 1000; i++)
        EXPECT_TRUE(notice.ShouldSay("cause " + std::to_string(i), i)) << i;
    EXPECT_FALSE(notice.ShouldSay("cause 999", 1000)) << "the newest is still known";
    EXPECT_TRUE(notice.ShouldSay("cause 0", 1001)) << "the oldest was forgotten";
}
