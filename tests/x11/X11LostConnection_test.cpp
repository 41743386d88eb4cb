// A program whose display connection dies (the server goes away, or xkill) says so and ends with status 2,
// instead of hanging or spinning. The program is this test binary again, in a child process.

#include <gtest/gtest.h>

#include "XProbe.h"

#include <Window.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

using xprobe::XProbe;

namespace {

const char* const kChildVariable = "KIT_X11_LOST_CONNECTION_CHILD";

} // namespace

// Only as the child: shows a window and waits to be cut off.
TEST(X11LostConnectionChild, ShowsAWindowUntilCutOff)
{
    if (getenv(kChildVariable) == nullptr)
        GTEST_SKIP() << "run by X11LostConnection only";
    BWindow* window = new BWindow(BRect(20, 20, 119, 79), "Lost probe", B_DOCUMENT_WINDOW, 0);
    window->Show();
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
    Window window = probe.WaitForWindow("Lost probe");
    ASSERT_NE(window, Window(None));
    // What xkill does: the server closes the connection that made the window.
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
    EXPECT_NE(
        messages.find("lost the connection to the X display \"" + std::string(getenv("DISPLAY")) + "\""),
        std::string::npos)
        << messages;
}
