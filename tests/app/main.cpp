// The application's tests start receivers on the syslog port. They run in a network namespace of their
// own, so that they neither need the host's port 514 nor disturb whatever listens there: main re-executes
// the test binary under unshare(1) (as the mapped root of a user namespace when not root), then brings the
// namespace's loopback up before running the tests.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

static const char* const kMarker = "KELVANE_TEST_NETNS";

static void EnterNamespace(int argc, char** argv)
{
    if (getenv(kMarker) != nullptr)
        return;
    setenv(kMarker, "1", 1);
    std::vector<char*> arguments = { const_cast<char*>("unshare") };
    if (geteuid() != 0)
        arguments.push_back(const_cast<char*>("--map-root-user"));
    arguments.push_back(const_cast<char*>("--net"));
    arguments.push_back(const_cast<char*>("--"));
    static char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0) {
        fprintf(stderr, "cannot find the test binary: %s\n", strerror(errno));
        exit(2);
    }
    self[length] = '\0';
    arguments.push_back(self);
    for (int i = 1; i < argc; i++)
        arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    execvp("unshare", arguments.data());
    fprintf(
        stderr, "cannot run the tests in a network namespace of their own: unshare: %s\n", strerror(errno));
    exit(2);
}

static void BringLoopbackUp()
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request = {};
    strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (fd < 0 || ioctl(fd, SIOCGIFFLAGS, &request) != 0) {
        fprintf(stderr, "cannot read the loopback's flags: %s\n", strerror(errno));
        exit(2);
    }
    request.ifr_flags |= IFF_UP;
    if (ioctl(fd, SIOCSIFFLAGS, &request) != 0) {
        fprintf(stderr, "cannot bring the loopback up: %s\n", strerror(errno));
        exit(2);
    }
    close(fd);
}

int main(int argc, char** argv)
{
    EnterNamespace(argc, argv);
    BringLoopbackUp();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
