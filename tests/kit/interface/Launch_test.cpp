// Launch behaviour, read from the executable's own 'APPF' resource. This binary carries one, saying
// "single launch", in the same section the resource compiler fills for real programs; the display is the
// headless one, which a test can make fail or pretend another copy runs on.

#include <HeadlessDisplay.h>

#include <Application.h>
#include <Window.h>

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

BWindow* MakeWindow(const char* title)
{
    return new BWindow(BRect(10, 10, 109, 59), title, B_TITLED_WINDOW, 0);
}

void Close(BWindow* window)
{
    if (window->Lock())
        window->Quit();
}

} // namespace

TEST(Launch, AppFlagsOfZeroMeanSingleLaunch)
{
    BApplication app(kSignature);
    EXPECT_TRUE(app.IsSingleLaunch());
}

TEST(LaunchDeathTest, ASecondCopySaysSoAndEndsAsItsFirstWindowIsMade)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            kit::headless::PretendRunning(kSignature);
            BApplication app(kSignature);
            MakeWindow("second copy");
        },
        testing::ExitedWithCode(0), "^kit_launch_tests: already running; showing its window\n$");
}

TEST(Launch, AnotherRunningApplicationDoesNotStopThisOne)
{
    kit::headless::PretendRunning("application/x-vnd.test-other");
    BApplication app(kSignature);
    BWindow* window = MakeWindow("first");
    EXPECT_EQ(app.CountWindows(), 1);
    Close(window);
    kit::headless::PretendRunning("");
}

// The launch is held by the first window; one made later claims nothing, so a copy started since cannot
// end a program that is already running.
TEST(Launch, OnlyTheFirstWindowClaims)
{
    BApplication app(kSignature);
    BWindow* first = MakeWindow("first");
    kit::headless::PretendRunning(kSignature);
    BWindow* second = MakeWindow("second");
    EXPECT_EQ(app.CountWindows(), 2);
    Close(second);
    Close(first);
    kit::headless::PretendRunning("");
}

TEST(ApplicationDeathTest, NoDisplayEndsTheProgramWithOneLine)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            kit::headless::FailDisplayWith("cannot open display \":0\"");
            BApplication app(kSignature);
            MakeWindow("first");
        },
        testing::ExitedWithCode(1), "^kit_launch_tests: cannot open display \":0\"\n$");
}
