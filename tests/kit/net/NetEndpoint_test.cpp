#include <NetAddress.h>
#include <NetEndpoint.h>
#include <UdpSender.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

namespace {

const bigtime_t kTimeout = 50000;

// A datagram endpoint bound to a free port, receiving with a short time-out.
struct BoundEndpoint {
    BNetEndpoint endpoint { SOCK_DGRAM };
    unsigned short port = 0;

    BoundEndpoint()
    {
        EXPECT_EQ(endpoint.Bind(0), B_OK) << endpoint.ErrorStr();
        EXPECT_EQ(endpoint.SetTimeout(kTimeout), B_OK);
        port = endpoint.LocalAddress().Port();
    }

    std::string Receive(size_t size = 1500)
    {
        std::string buffer(size, '\0');
        BNetAddress from;
        int32 received = endpoint.ReceiveFrom(buffer.data(), size, from, 0);
        EXPECT_GE(received, 0) << strstatus(received);
        buffer.resize(received > 0 ? size_t(received) : 0);
        return buffer;
    }
};

bool IsCloseOnExec(int descriptor)
{
    int flags = fcntl(descriptor, F_GETFD);
    return flags >= 0 && (flags & FD_CLOEXEC) != 0;
}

} // namespace

TEST(NetEndpoint, BindsAFreePortAndTellsWhichOne)
{
    BoundEndpoint bound;
    EXPECT_EQ(bound.endpoint.InitCheck(), B_OK);
    EXPECT_NE(bound.port, 0);
    int family = bound.endpoint.LocalAddress().Family();
    EXPECT_TRUE(family == AF_INET6 || family == AF_INET);
}

TEST(NetEndpoint, HearsIPv4AndIPv6SendersOnOneSocket)
{
    BoundEndpoint bound;
    ASSERT_TRUE(SendTo(AF_INET, bound.port, "over IPv4"));
    EXPECT_EQ(bound.Receive(), "over IPv4");

    if (bound.endpoint.LocalAddress().Family() != AF_INET6 || !SendTo(AF_INET6, bound.port, "over IPv6"))
        GTEST_SKIP() << "no IPv6 loopback here";
    EXPECT_EQ(bound.Receive(), "over IPv6");
}

TEST(NetEndpoint, FillsTheSendersAddress)
{
    BoundEndpoint bound;
    ASSERT_TRUE(SendTo(AF_INET, bound.port, "x"));
    char buffer[16];
    BNetAddress from;
    ASSERT_EQ(bound.endpoint.ReceiveFrom(buffer, sizeof(buffer), from, 0), 1);
    char text[64];
    std::string host = from.HostText(text, sizeof(text));
    EXPECT_TRUE(host == "127.0.0.1" || host == "::ffff:127.0.0.1") << host;
    EXPECT_NE(from.Port(), 0);
}

TEST(NetEndpoint, YieldsOneDatagramPerReceiveAndDropsTheRestOfALongOne)
{
    BoundEndpoint bound;
    ASSERT_TRUE(SendTo(AF_INET, bound.port, std::string(2000, 'a')));
    ASSERT_TRUE(SendTo(AF_INET, bound.port, "next"));
    ASSERT_TRUE(SendTo(AF_INET, bound.port, ""));
    EXPECT_EQ(bound.Receive(1500), std::string(1500, 'a'));
    EXPECT_EQ(bound.Receive(1500), "next");
    EXPECT_EQ(bound.Receive(1500), "");
}

TEST(NetEndpoint, TimeOutEndsAReceiveWithNothingToRead)
{
    BoundEndpoint bound;
    char buffer[16];
    BNetAddress from;
    EXPECT_EQ(bound.endpoint.ReceiveFrom(buffer, sizeof(buffer), from, 0), B_TIMED_OUT);
}

TEST(NetEndpoint, NonBlockingReceiveReturnsAtOnce)
{
    BoundEndpoint bound;
    ASSERT_EQ(bound.endpoint.SetNonBlocking(true), B_OK);
    ASSERT_EQ(bound.endpoint.SetTimeout(B_INFINITE_TIMEOUT), B_OK);
    char buffer[16];
    BNetAddress from;
    EXPECT_EQ(bound.endpoint.ReceiveFrom(buffer, sizeof(buffer), from, 0), B_WOULD_BLOCK);
}

TEST(NetEndpoint, SocketsAreCloseOnExec)
{
    BNetEndpoint endpoint;
    ASSERT_GE(endpoint.Socket(), 0);
    EXPECT_TRUE(IsCloseOnExec(endpoint.Socket())) << "stream socket";
    ASSERT_EQ(endpoint.SetProtocol(SOCK_DGRAM), B_OK);
    EXPECT_EQ(endpoint.Type(), SOCK_DGRAM);
    EXPECT_TRUE(IsCloseOnExec(endpoint.Socket())) << "datagram socket";
}

TEST(NetEndpoint, ClosesItsSocket)
{
    int descriptor;
    {
        BNetEndpoint endpoint(SOCK_DGRAM);
        descriptor = endpoint.Socket();
        ASSERT_GE(descriptor, 0);
    }
    EXPECT_EQ(fcntl(descriptor, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}

// SO_RCVBUF alone is granted up to net.core.rmem_max, which the kernel reports doubled.
TEST(NetEndpoint, ReceiveBufferIsAtLeastWhatTheSystemGrantsEveryone)
{
    std::ifstream limit("/proc/sys/net/core/rmem_max");
    int rmemMax = 0;
    if (!(limit >> rmemMax))
        GTEST_SKIP() << "no /proc/sys/net/core/rmem_max";
    BNetEndpoint endpoint(SOCK_DGRAM);
    EXPECT_GE(endpoint.ReceiveBufferSize(), 2 * rmemMax);
}

TEST(NetEndpoint, FailedBindSaysWhy)
{
    BoundEndpoint first;
    BNetEndpoint second(SOCK_DGRAM);
    EXPECT_EQ(second.Bind(first.port), -EADDRINUSE);
    EXPECT_EQ(second.InitCheck(), -EADDRINUSE);
    EXPECT_EQ(second.Error(), -EADDRINUSE);
    EXPECT_STREQ(second.ErrorStr(), strerror(EADDRINUSE));

    // Later calls on the broken endpoint keep the first reason.
    second.SetTimeout(kTimeout);
    EXPECT_STREQ(second.ErrorStr(), strerror(EADDRINUSE));
}

TEST(NetEndpoint, RejectsAPortOutOfRange)
{
    BNetEndpoint endpoint(SOCK_DGRAM);
    EXPECT_EQ(endpoint.Bind(65536), B_BAD_VALUE);
    EXPECT_EQ(endpoint.InitCheck(), B_BAD_VALUE);
}

// A loop around a receive on an endpoint that could not be bound must not spin: the receive fails only
// after the time-out it would have waited on a working socket.
TEST(NetEndpoint, ReceiveOnABrokenEndpointWaitsOutItsTimeout)
{
    BoundEndpoint first;
    BNetEndpoint broken(SOCK_DGRAM);
    ASSERT_NE(broken.Bind(first.port), B_OK);
    broken.SetTimeout(kTimeout);

    char buffer[16];
    BNetAddress from;
    bigtime_t start = system_time();
    EXPECT_EQ(broken.ReceiveFrom(buffer, sizeof(buffer), from, 0), -EADDRINUSE);
    EXPECT_GE(system_time() - start, kTimeout);
}

TEST(NetEndpoint, ClosedEndpointFailsItsReceive)
{
    BoundEndpoint bound;
    bound.endpoint.Close();
    EXPECT_EQ(bound.endpoint.Socket(), -1);
    char buffer[16];
    BNetAddress from;
    EXPECT_LT(bound.endpoint.ReceiveFrom(buffer, sizeof(buffer), from, 0), 0);
}
