// One program per user and display: the claim a window makes at launch, the raise a later claim asks of the
// holder, and claims made at once.

#include "X11WindowFixture.h"

#include <unistd.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

namespace {

std::unique_ptr<kit::WindowBackend> LaunchWindow(kit::WindowHost* host, const char* title)
{
    kit::WindowSpec setup;
    setup.frame = BRect(10, 10, 109, 59);
    setup.title = title;
    std::string error;
    std::unique_ptr<kit::WindowBackend> window = kit::CreateWindowBackend(host, setup, &error);
    EXPECT_NE(window, nullptr) << error;
    return window;
}

} // namespace

TEST(X11Launch, ALaterClaimRaisesTheHolderAndAClosedHolderHoldsNothing)
{
    const std::string signature = "application/x-vnd.test-Launch" + std::to_string(getpid());
    NullHost host;
    std::unique_ptr<kit::WindowBackend> running = LaunchWindow(&host, "Launch probe");
    ASSERT_NE(running, nullptr);
    EXPECT_TRUE(running->ClaimLaunch(signature)) << "nothing runs yet";

    // Left unmapped: the later claim must bring it up.
    XProbe probe;
    std::unique_ptr<kit::WindowBackend> later = LaunchWindow(&host, "Launch later");
    ASSERT_NE(later, nullptr);
    EXPECT_FALSE(later->ClaimLaunch(signature));
    EXPECT_NE(probe.WaitForWindow("Launch probe"), Window(None));
    EXPECT_TRUE(later->ClaimLaunch(signature + ".other")) << "another application is another claim";

    running.reset();
    std::unique_ptr<kit::WindowBackend> next = LaunchWindow(&host, "Launch next");
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->ClaimLaunch(signature)) << "a closed window no longer holds the launch";
}

// Windows of separate connections claiming on threads of their own, released together: the server must
// let exactly one of them through, however the requests interleave.
TEST(X11Launch, OfClaimsMadeAtOnceExactlyOneHolds)
{
    const int kCopies = 8;
    const int kRounds = 10;
    NullHost host;
    for (int round = 0; round < kRounds; round++) {
        const std::string signature
            = "application/x-vnd.test-Race" + std::to_string(getpid()) + "." + std::to_string(round);
        std::vector<std::unique_ptr<kit::WindowBackend>> copies;
        for (int i = 0; i < kCopies; i++) {
            copies.push_back(LaunchWindow(&host, "Launch race"));
            ASSERT_NE(copies.back(), nullptr);
        }
        std::latch start(kCopies);
        std::atomic<int> holders { 0 };
        std::vector<std::thread> threads;
        for (auto& copy : copies) {
            threads.emplace_back([&, window = copy.get()] {
                start.arrive_and_wait();
                if (window->ClaimLaunch(signature))
                    holders++;
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(holders.load(), 1) << "round " << round;
    }
}
