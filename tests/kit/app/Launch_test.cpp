// Launch behaviour, read from the executable's own 'APPF' resource. This binary carries one, saying
// "single launch", in the same section the resource compiler fills for real programs.

#include <HeadlessDisplay.h>

#include <Application.h>

#include <gtest/gtest.h>

namespace {

// The archive: "KRES", version 1, one entry ('APPF', id 1, "BEOS:APP_FLAGS", 4 bytes of 0). Little-endian.
__attribute__((section("kit_resources"), used)) const unsigned char kResources[] = {
    'K', 'R', 'E', 'S', 1, 0, 0, 0, 1, 0, 0, 0, // magic, version, entries
    0x46, 0x50, 0x50, 0x41, 1, 0, 0, 0, 14, 0, 0, 0, 4, 0, 0, 0, // 'APPF', id, name and data sizes
    'B', 'E', 'O', 'S', ':', 'A', 'P', 'P', '_', 'F', 'L', 'A', 'G', 'S', //
    0, 0, 0, 0, // B_SINGLE_LAUNCH
};

const char* const kSignature = "application/x-vnd.test-kit";

} // namespace

TEST(Launch, AppFlagsOfZeroMeanSingleLaunch)
{
    BApplication app(kSignature);
    EXPECT_TRUE(app.IsSingleLaunch());
}

TEST(LaunchDeathTest, ASecondSingleLaunchInstanceEndsQuietly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            kit::headless::PretendRunning(kSignature);
            BApplication app(kSignature);
        },
        testing::ExitedWithCode(0), "^$");
}

TEST(Launch, AnotherRunningApplicationDoesNotStopThisOne)
{
    kit::headless::PretendRunning("application/x-vnd.test-other");
    BApplication app(kSignature);
    EXPECT_TRUE(app.IsSingleLaunch());
    kit::headless::PretendRunning("");
}

TEST(ApplicationDeathTest, NoDisplayEndsTheProgramWithOneLine)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            kit::headless::FailDisplayWith("cannot open display \":0\"");
            BApplication app(kSignature);
        },
        testing::ExitedWithCode(1), "^kit_app_tests: cannot open display \":0\"\n$");
}
