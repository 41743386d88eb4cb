// The ledger alone: which requestor a failed request names, and when, wherever the sequence numbers wrap.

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
