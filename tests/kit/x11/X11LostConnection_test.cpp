// A program whose display connection dies (the server goes away, or xkill) says so, once however many windows
// it has, and ends with status 2, instead of hanging or spinning. The program is this test binary again, in
// a child process.

#include <gtest/gtest.h>

#include "XProbe.h"

#include <Window.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

using xprobe::XProbe;

namespace {

const char* const kChildVariable = "KIT_X11_LOST_CONNECTION_CHILD";
// Each on a thread and a connection of its own, all cut off at once: they race to say so.
const int kWindows = 8;

std::string ProbeTitle(int window)
{
    return "Lost probe " + std::to_string(window);
}

} // namespace

// Only as the child: shows the windows and waits to be cut off.
TEST(X11LostConnectionChild, ShowsWindowsUntilCutOff)
{
    if (getenv(kChildVariable) == nullptr)
        GTEST_SKIP() << "run by X11LostConnection only";
    for (int i = 0; i < kWindows; i++) {
        float left = 20 + 110 * float(i);
        BWindow* window
            = new BWindow(BRect(left, 20, left + 99, 79), ProbeTitle(i).c_str(), B_DOCUMENT_WINDOW, 0);
        window->Show();
    }
    // The connection's end ends the process; getting here means it never did.
    poll(nullptr, 0, 30'000);
    FAIL() << "still running";
}

TEST(X11LostConnection, EndsTheProgramWithAMessage)
{
    int output[2];
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 2);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string variable = std::string(kChildVariable) + "=1";
    std::vector<char*> environment;
    for (char** entry = environ; *entry != nullptr; entry++)
        environment.push_back(*entry);
    environment.push_back(variable.data());
    environment.push_back(nullptr);
    char filter[] = "--gtest_filter=X11LostConnectionChild.*";
    char program[] = "/proc/self/exe";
    char* argv[] = { program, filter, nullptr };
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, program, &actions, nullptr, argv, environment.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);

    XProbe probe;
    std::vector<Window> windows;
    for (int i = 0; i < kWindows; i++) {
        windows.push_back(probe.WaitForWindow(ProbeTitle(i)));
        ASSERT_NE(windows.back(), Window(None)) << ProbeTitle(i);
    }
    // What xkill does, for all of them in one go: the server closes the connections that made the windows,
    // as it does every connection when it goes away.
    for (Window window : windows)
        XKillClient(probe.display(), window);
    XSync(probe.display(), False);

    std::string messages;
    int status = 0;
    bool ended = probe.WaitFor([&] {
        char buffer[4096];
        pollfd fd = { output[0], POLLIN, 0 };
        while (poll(&fd, 1, 0) > 0) {
            ssize_t length = read(output[0], buffer, sizeof buffer);
            if (length <= 0)
                break;
            messages.append(buffer, size_t(length));
        }
        return waitpid(child, &status, WNOHANG) == child;
    });
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    close(output[0]);
    ASSERT_TRUE(ended) << "the program hung";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "; stderr: " << messages;
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const std::string message
        = "lost the connection to the X display \"" + std::string(getenv("DISPLAY")) + "\"";
    size_t first = messages.find(message);
    EXPECT_NE(first, std::string::npos) << messages;
    EXPECT_EQ(messages.find(message, first + 1), std::string::npos) << "said more than once: " << messages;
}
