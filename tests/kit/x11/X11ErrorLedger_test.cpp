// The ledger alone: which requestor a failed request names, and when, wherever the sequence numbers wrap;
// and none for a window gone, whose number the server may give to another.

#include <gtest/gtest.h>

#include "X11ErrorLedger.h"

#include <cstdint>
#include <vector>

using kit::x11::ErrorLedger;

TEST(X11ErrorLedger, NamesTheRequestorOfAFailureOnceTheServerIsPastIt)
{
    struct Case {
        const char* why;
        uint32_t first; // the first request's number
    };
    const Case cases[] = {
        { "numbers far from their end", 1000 },
        { "numbers that wrap among the requests", UINT32_MAX - 3 },
    };
    for (const Case& c : cases) {
        ErrorLedger ledger;
        uint32_t n = c.first;
        // Requestor 7's answer (two requests), one that undoes nothing, then requestor 9's.
        ledger.Enter(n, 7);
        ledger.Enter(n + 1, 7);
        ledger.Enter(n + 2, 0);
        ledger.Enter(n + 3, 9);
        ledger.Enter(n + 4, 9);

        EXPECT_FALSE(ledger.Failed(n + 5)) << c.why << ": a request nobody entered";
        EXPECT_TRUE(ledger.Failed(n + 2)) << c.why;
        EXPECT_TRUE(ledger.Failed(n + 3)) << c.why;
        EXPECT_TRUE(ledger.Failed(n + 4)) << c.why;
        ledger.Settle(n + 2);
        EXPECT_TRUE(ledger.TakeFailures().empty())
            << c.why << ": 9's requests may still fail, 0 names nobody";
        ledger.Settle(n + 4);
        EXPECT_EQ(ledger.TakeFailures(), std::vector<uint32_t> { 9 }) << c.why << ": named once for two";
        EXPECT_TRUE(ledger.TakeFailures().empty()) << c.why;
        EXPECT_FALSE(ledger.Failed(n)) << c.why << ": settled, 7's requests can fail no more";
    }
}

TEST(X11ErrorLedger, ARequestorFailingOverAndOverIsNamedOnce)
{
    ErrorLedger ledger;
    // A flood from one requestor that went away: every answer fails. Other requests come between them.
    for (uint32_t n = 1; n <= 3000; n += 3) {
        ledger.Enter(n, 5);
        ledger.Enter(n + 1, 5);
        ledger.Enter(n + 2, 0);
        EXPECT_TRUE(ledger.Failed(n + 1));
    }
    ledger.Settle(3000);
    EXPECT_EQ(ledger.TakeFailures(), std::vector<uint32_t> { 5 });
}

// A requestor's window is destroyed with answers to it on their way: their failures come after, when a
// window of another client may have its number. They end nothing.
TEST(X11ErrorLedger, AWindowGoneIsNamedByNoFailureAfter)
{
    ErrorLedger ledger;
    ledger.Enter(10, 4);
    ledger.Enter(11, 6);
    ledger.Enter(12, 4);
    EXPECT_TRUE(ledger.Failed(10));
    ledger.Settle(10); // 4 failed and is named, not yet taken
    ledger.Disown(4);
    EXPECT_TRUE(ledger.Failed(12)) << "still a request of the ledger's";
    EXPECT_TRUE(ledger.Failed(11));
    ledger.Settle(12);
    EXPECT_EQ(ledger.TakeFailures(), std::vector<uint32_t> { 6 });
    ledger.Enter(13, 4); // a new window with the number
    EXPECT_TRUE(ledger.Failed(13));
    ledger.Settle(13);
    EXPECT_EQ(ledger.TakeFailures(), std::vector<uint32_t> { 4 }) << "the new window's own failure names it";
}
