/*
 * Checks status texts, the system clock and four-character codes; the tests share no state, and
 * the last is settled while compiling.
 */
#include <SupportDefs.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

TEST(SupportDefs, StatusTextNamesTheSystemsReason)
{
    struct Case {
        status_t status;
        const char* text;
    };
    // System errors take their expected text from strerror, so the C library's own wording is
    // accepted.
    const Case cases[] = {
        { B_OK, "No error" },
        { -EACCES, strerror(EACCES) },
        { B_TIMED_OUT, strerror(ETIMEDOUT) },
        { B_NAME_NOT_FOUND, strerror(ENOENT) },
        { B_ERROR, "General error" },
        { 12345, "Unknown error" },
    };
    for (const Case& c : cases)
        EXPECT_STREQ(strstatus(c.status), c.text) << c.status;
}

TEST(SupportDefs, SystemTimeCountsMicrosecondsForward)
{
    bigtime_t first = system_time();
    bigtime_t second = system_time();
    EXPECT_GT(first, 0);
    // Both calls can fall within one microsecond, so equal readings pass.
    EXPECT_GE(second, first);
}

TEST(SupportDefs, FourCCPutsTheFirstCharacterHighest)
{
    static_assert(FourCC("sysl") == 0x7379736C);
    static_assert(FourCC("_QRQ") == 0x5F515251);
}
