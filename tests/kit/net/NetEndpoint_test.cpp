#include <NetAddress.h>
#include <NetEndpoint.h>
#include <Patience.h>
#include <UdpSender.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// In microseconds, so 50 ms. Tests that expect a time-out wait all of it; a receive with a
// datagram already queued does not.
const bigtime_t kTimeout = 50000;

bool HasIPv6Loopback()
{
    // Probed once per process, on the first call. The probe binds to ::1 because a kernel can hand
    // out IPv6 sockets while no IPv6 loopback address is configured. Its port stays 0, so it
    // cannot collide with one in use.
    static const bool has = [] {
        int probe = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (probe < 0)
            return false;
        sockaddr_in6 address {};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        bool bound = bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        close(probe);
        return bound;
    }();
    return has;
}

// A plain socket of one family holding the port on every address, as another program would; IPv6 only for
// IPv6. -1 when it could not.
int HoldPort(int family, unsigned short port)
{
    int holder = socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int result;
    if (family == AF_INET) {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(port);
        result = bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    } else {
        // Without this the wildcard IPv6 socket could claim the port for IPv4 too, and no family
        // would be left for the endpoint under test.
        int v6Only = 1;
        setsockopt(holder, IPPROTO_IPV6, IPV6_V6ONLY, &v6Only, sizeof(v6Only));
        sockaddr_in6 address {};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_any;
        address.sin6_port = htons(port);
        result = bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    }
    // Covers a failed socket() as well, since bind on -1 fails. On success the caller owns the
    // descriptor and must close it.
    if (result != 0) {
        close(holder);
        return -1;
    }
    return holder;
}

unsigned short PortOf(int socket)
{
    sockaddr_storage address {};
    socklen_t length = sizeof(address);
    getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    // Good for both families: the port sits at the same offset in sockaddr_in and sockaddr_in6.
    return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

std::string Text(const BNetAddress& address)
{
    // Room for the longest numeric form: 45 characters of IPv6, two brackets, a colon and five
    // port digits make 53.
    char text[64];
    return address.AddressText(text, sizeof(text));
}

// A datagram endpoint bound to a free port, receiving with a short time-out.
struct BoundEndpoint {
    BNetEndpoint endpoint { SOCK_DGRAM };
    unsigned short port = 0;

    explicit BoundEndpoint(bigtime_t timeout = kTimeout)
    {
        // EXPECT rather than ASSERT, which cannot be used in a constructor; a failed bind is
        // recorded and the test goes on.
        EXPECT_EQ(endpoint.Bind(0), B_OK) << endpoint.ErrorStr();
        EXPECT_EQ(endpoint.SetTimeout(timeout), B_OK);
        // Known only after the bind, because port 0 lets the system choose.
        port = endpoint.LocalAddress().Port();
    }

    // Reads one datagram and cuts the buffer to what arrived. A failure returns "" just as an
    // empty datagram does; only the expectation recorded here tells them apart.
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
    // A failed fcntl gives -1, which has the FD_CLOEXEC bit set, so the sign is tested first.
    return flags >= 0 && (flags & FD_CLOEXEC) != 0;
}

} // namespace

// Both families on one socket, where the system has IPv6: the endpoint reports each family bound, on the
// same port.
TEST(NetEndpoint, BindsAFreePortOnBothFamiliesAndTellsWhichOne)
{
    BoundEndpoint bound;
    EXPECT_EQ(bound.endpoint.InitCheck(), B_OK);
    EXPECT_NE(bound.port, 0);
    EXPECT_EQ(bound.endpoint.BindStatus(AF_INET), B_OK);
    EXPECT_EQ(Text(bound.endpoint.BindAddress(AF_INET)), "0.0.0.0:" + std::to_string(bound.port));
    if (!HasIPv6Loopback())
        GTEST_SKIP() << "no IPv6 here";
    EXPECT_EQ(bound.endpoint.BindStatus(AF_INET6), B_OK);
    EXPECT_EQ(Text(bound.endpoint.BindAddress(AF_INET6)), "[::]:" + std::to_string(bound.port));
    EXPECT_EQ(Text(bound.endpoint.LocalAddress()), "[::]:" + std::to_string(bound.port));
    EXPECT_GE(bound.endpoint.Socket(AF_INET), 0);
    EXPECT_EQ(bound.endpoint.Socket(AF_INET6), bound.endpoint.Socket(AF_INET));
}

TEST(NetEndpoint, HearsIPv4AndIPv6Senders)
{
    BoundEndpoint bound;
    // The IPv4 half comes before the skip, so it is still checked on a machine without IPv6.
    ASSERT_TRUE(SendTo(AF_INET, bound.port, "over IPv4"));
    EXPECT_EQ(bound.Receive(), "over IPv4");

    if (!HasIPv6Loopback())
        GTEST_SKIP() << "no IPv6 loopback here";
    ASSERT_TRUE(SendTo(AF_INET6, bound.port, "over IPv6"));
    EXPECT_EQ(bound.Receive(), "over IPv6");
}

// Another program holding the port on one family leaves the other to the endpoint, which says what it
// could not have.
TEST(NetEndpoint, ListensOnTheFamilyLeftWhenTheOtherIsTaken)
{
    if (!HasIPv6Loopback())
        GTEST_SKIP() << "no IPv6 here";
    struct Case {
        int taken, heard;
        const char* takenAddress;
    };
    const Case cases[] = { { AF_INET, AF_INET6, "0.0.0.0:" }, { AF_INET6, AF_INET, "[::]:" } };
    for (const Case& c : cases) {
        // The system picks a free port and PortOf reads it back, so the endpoint is then asked for
        // a port known to be taken on this family.
        int holder = HoldPort(c.taken, 0);
        ASSERT_GE(holder, 0) << strerror(errno);
        unsigned short port = PortOf(holder);
        std::string taken = c.takenAddress + std::to_string(port);

        BNetEndpoint endpoint(SOCK_DGRAM);
        EXPECT_EQ(endpoint.Bind(port), B_OK) << taken;
        EXPECT_EQ(endpoint.InitCheck(), B_OK) << taken;
        // One family is enough for Bind and InitCheck to report B_OK, so the loss shows only in
        // the taken family's status and its socket of -1, and in ErrorStr, which keeps the reason
        // despite the overall success.
        EXPECT_EQ(endpoint.BindStatus(c.taken), -EADDRINUSE) << taken;
        EXPECT_EQ(endpoint.BindStatus(c.heard), B_OK) << taken;
        EXPECT_EQ(Text(endpoint.BindAddress(c.taken)), taken);
        EXPECT_STREQ(endpoint.ErrorStr(), strerror(EADDRINUSE)) << taken;
        EXPECT_EQ(endpoint.Socket(c.taken), -1) << taken;
        EXPECT_EQ(endpoint.LocalAddress().Family(), c.heard) << taken;

        endpoint.SetTimeout(kPatience);
        ASSERT_TRUE(SendTo(c.heard, port, "heard")) << taken;
        char buffer[16];
        BNetAddress from;
        // The length of "heard", with no terminating null.
        EXPECT_EQ(endpoint.ReceiveFrom(buffer, sizeof(buffer), from, 0), 5) << taken;
        EXPECT_EQ(from.Family(), c.heard) << taken;
        close(holder);
    }
}

// Sequence-numbered datagrams sent over both families at once, more than a batch of each, come out
// complete and in order within each family.
TEST(NetEndpoint, KeepsEachFamilysOrderWhenBothSend)
{
    if (!HasIPv6Loopback())
        GTEST_SKIP() << "no IPv6 here";
    // Five seconds, so that a slow machine is not mistaken for a lost datagram.
    BoundEndpoint bound(5000000);
    const int perFamily = 150;
    std::thread v6([&] {
        for (int i = 0; i < perFamily; i++)
            SendTo(AF_INET6, bound.port, "6 " + std::to_string(i));
    });
    for (int i = 0; i < perFamily; i++)
        SendTo(AF_INET, bound.port, "4 " + std::to_string(i));
    // Every send is over before the first receive, so the sockets' buffers have to hold the
    // backlog of up to 300 datagrams.
    v6.join();

    int next[2] = { 0, 0 };
    for (int i = 0; i < 2 * perFamily; i++) {
        std::string datagram = bound.Receive();
        // Stops on a failed receive, since the code below needs the two-character prefix and a
        // digit. "6 17" is family 1, number 17.
        ASSERT_GE(datagram.size(), 3u) << "after " << next[0] << " over IPv4 and " << next[1] << " over IPv6";
        int family = datagram[0] == '6' ? 1 : 0;
        EXPECT_EQ(datagram.substr(2), std::to_string(next[family])) << datagram;
        next[family]++;
    }
    EXPECT_EQ(next[0], perFamily);
    EXPECT_EQ(next[1], perFamily);
}

// Datagrams sent one after the other, each family's in its own burst or the two taking turns, come out
// exactly in the order they were sent, whichever family each came by: more than a batch of them, so that
// the order holds across batches too.
TEST(NetEndpoint, HandsOutBothFamiliesInTheOrderTheyArrived)
{
    if (!HasIPv6Loopback())
        GTEST_SKIP() << "no IPv6 here";
    struct Case {
        const char* why;
        int (*familyOf)(int);
    };
    const Case cases[] = {
        { "alternating, IPv4 first", [](int i) { return i % 2 == 0 ? AF_INET : AF_INET6; } },
        { "alternating, IPv6 first", [](int i) { return i % 2 == 0 ? AF_INET6 : AF_INET; } },
        { "bursts of 20", [](int i) { return (i / 20) % 2 == 0 ? AF_INET : AF_INET6; } },
        { "an IPv4 flood, then IPv6", [](int i) { return i < 200 ? AF_INET : AF_INET6; } },
        { "an IPv6 flood, then IPv4", [](int i) { return i < 200 ? AF_INET6 : AF_INET; } },
    };
    const int sent = 205;
    for (const Case& c : cases) {
        BoundEndpoint bound(5000000);
        UdpSender v4(bound.port, AF_INET);
        UdpSender v6(bound.port, AF_INET6);
        for (int i = 0; i < sent; i++)
            ASSERT_TRUE((c.familyOf(i) == AF_INET ? v4 : v6).Send(std::to_string(i))) << c.why;
        std::string order;
        for (int i = 0; i < sent; i++) {
            std::string datagram = bound.Receive();
            if (datagram != std::to_string(i)) {
                order = "datagram " + std::to_string(i) + " was " + datagram;
                break;
            }
        }
        EXPECT_EQ(order, "") << c.why;
    }
}

// A receive blocked on both sockets wakes for a datagram on either.
TEST(NetEndpoint, WaitsOnBothFamiliesAtOnce)
{
    if (!HasIPv6Loopback())
        GTEST_SKIP() << "no IPv6 here";
    for (int family : { AF_INET, AF_INET6 }) {
        // With no time-out, only a datagram can end the receive; one that watched the wrong socket
        // would hang.
        BoundEndpoint bound(B_INFINITE_TIMEOUT);
        // Sent a little later, so that mostly the receive is already waiting; if not, it is read at once.
        std::thread late([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            SendTo(family, bound.port, "late");
        });
        EXPECT_EQ(bound.Receive(), "late") << "family " << family;
        // The thread holds references to bound and family, so it must end before this pass of the
        // loop does.
        late.join();
    }
}

// An IPv4 sender reaching the socket that takes both families is shown as the IPv4 address it is, not as
// ::ffff:127.0.0.1.
TEST(NetEndpoint, FillsTheSendersAddress)
{
    struct Case {
        int family;
        const char* host;
    };
    const Case cases[] = { { AF_INET, "127.0.0.1" }, { AF_INET6, "::1" } };
    for (const Case& c : cases) {
        if (c.family == AF_INET6 && !HasIPv6Loopback())
            continue;
        for (size_t size : { size_t(16), size_t(16384) }) {
            BoundEndpoint bound;
            UdpSender sender(bound.port, c.family);
            ASSERT_TRUE(sender.Send("x"));
            char buffer[16384];
            BNetAddress from;
            ASSERT_EQ(bound.endpoint.ReceiveFrom(buffer, size, from, 0), 1) << c.host;
            char text[64];
            EXPECT_EQ(std::string(from.HostText(text, sizeof(text))), c.host) << "read of " << size;
            EXPECT_EQ(from.Family(), c.family) << c.host;
            EXPECT_EQ(from.Port(), PortOf(sender.Socket())) << c.host;
        }
    }
}

TEST(NetEndpoint, YieldsOneDatagramPerReceiveAndDropsTheRestOfALongOne)
{
    BoundEndpoint bound;
    ASSERT_TRUE(SendTo(AF_INET, bound.port, std::string(2000, 'a')));
    ASSERT_TRUE(SendTo(AF_INET, bound.port, "next"));
    ASSERT_TRUE(SendTo(AF_INET, bound.port, ""));
    // The last 500 of the 2000 bytes are discarded, so the next receive starts at "next" and not
    // in the middle of the long datagram.
    EXPECT_EQ(bound.Receive(1500), std::string(1500, 'a'));
    EXPECT_EQ(bound.Receive(1500), "next");
    // An empty datagram is a good receive of 0 bytes. A time-out would also yield "", but Receive
    // would record it as a failure.
    EXPECT_EQ(bound.Receive(1500), "");
}

// A receive buffer too small for what was sent: the kernel drops the rest, and the endpoint counts every
// datagram it dropped, so that what was read and what is said lost add up to what was sent. The count comes
// with the datagram after the drops, read in batches (1500 bytes) or one at a time (a larger read).
TEST(NetEndpoint, CountsTheDatagramsTheSystemDroppedBeforeTheyCouldBeRead)
{
    struct Case {
        const char* why;
        size_t readSize;
        int family;
    };
    const Case cases[] = {
        { "batched reads over IPv4", 1500, AF_INET },
        { "direct reads over IPv4", 16384, AF_INET },
        { "batched reads over IPv6", 1500, AF_INET6 },
        { "direct reads over IPv6", 16384, AF_INET6 },
    };
    for (const Case& c : cases) {
        if (c.family == AF_INET6 && !HasIPv6Loopback())
            continue;
        BoundEndpoint bound;
        int small = 4096;
        ASSERT_EQ(
            setsockopt(bound.endpoint.Socket(c.family), SOL_SOCKET, SO_RCVBUF, &small, sizeof(small)), 0);
        UdpSender sender(bound.port, c.family);
        const int sent = 500;
        for (int i = 0; i < sent; i++)
            ASSERT_TRUE(sender.Send("line " + std::to_string(i) + std::string(200, 'x')));

        int read = 0;
        std::vector<uint64> lostAt;
        char buffer[16384];
        BNetAddress from;
        while (bound.endpoint.ReceiveFrom(buffer, c.readSize, from, 0) >= 0) {
            read++;
            lostAt.push_back(bound.endpoint.LostDatagrams());
        }
        ASSERT_GT(read, 0) << c.why;
        EXPECT_EQ(lostAt.front(), 0u) << c.why << ": the first datagram was queued before any drop";
        // The drops after the last datagram read are carried by the next one.
        ASSERT_TRUE(sender.Send("after"));
        ASSERT_GE(bound.endpoint.ReceiveFrom(buffer, c.readSize, from, 0), 0) << c.why;
        read++;
        EXPECT_GT(bound.endpoint.LostDatagrams(), 0u)
            << c.why << ": nothing was dropped, " << read << " read";
        EXPECT_EQ(uint64(read) + bound.endpoint.LostDatagrams(), uint64(sent + 1)) << c.why;
    }
}

TEST(NetEndpoint, TimeOutEndsAReceiveWithNothingToRead)
{
    struct Case {
        const char* why;
        int held; // a family another socket holds, so that the endpoint has one socket; 0: it has both
    };
    const Case cases[] = {
        { "both families", 0 },
        { "IPv4 only", AF_INET6 },
    };
    for (const Case& c : cases) {
        // Passes over this case only, so that the one before it still counts.
        if (c.held == AF_INET6 && !HasIPv6Loopback())
            continue;
        int holder = c.held != 0 ? HoldPort(c.held, 0) : -1;
        BNetEndpoint endpoint(SOCK_DGRAM);
        // With a holder, its port is asked for and only the other family binds; without one, port
        // 0 gives a free port.
        ASSERT_EQ(endpoint.Bind(holder >= 0 ? PortOf(holder) : 0), B_OK) << c.why;
        endpoint.SetTimeout(kTimeout);
        char buffer[16];
        BNetAddress from;
        bigtime_t start = system_time();
        EXPECT_EQ(endpoint.ReceiveFrom(buffer, sizeof(buffer), from, 0), B_TIMED_OUT) << c.why;
        // Only a lower bound, so a busy machine that wakes late does not fail the test.
        EXPECT_GE(system_time() - start, kTimeout) << c.why;
        if (holder >= 0)
            close(holder);
    }
}

TEST(NetEndpoint, NonBlockingReceiveReturnsAtOnce)
{
    BoundEndpoint bound;
    ASSERT_EQ(bound.endpoint.SetNonBlocking(true), B_OK);
    // Set after non-blocking mode, which it must not undo: a receive that honoured the endless
    // time-out would hang here.
    ASSERT_EQ(bound.endpoint.SetTimeout(B_INFINITE_TIMEOUT), B_OK);
    char buffer[16];
    BNetAddress from;
    EXPECT_EQ(bound.endpoint.ReceiveFrom(buffer, sizeof(buffer), from, 0), B_WOULD_BLOCK);
}

TEST(NetEndpoint, SocketsAreCloseOnExec)
{
    // Sockets lacking the flag would be inherited by every program started later, which could keep
    // a port taken after the endpoint is gone.
    BNetEndpoint endpoint;
    for (int family : { AF_INET, AF_INET6 }) {
        if (endpoint.Socket(family) >= 0) {
            EXPECT_TRUE(IsCloseOnExec(endpoint.Socket(family))) << "stream socket of family " << family;
        }
    }
    ASSERT_GE(endpoint.Socket(), 0);
    // The change of type must leave sockets with the flag too, so both families are checked again.
    ASSERT_EQ(endpoint.SetProtocol(SOCK_DGRAM), B_OK);
    EXPECT_EQ(endpoint.Type(), SOCK_DGRAM);
    for (int family : { AF_INET, AF_INET6 }) {
        if (endpoint.Socket(family) >= 0) {
            EXPECT_TRUE(IsCloseOnExec(endpoint.Socket(family))) << "datagram socket of family " << family;
        }
    }
}

TEST(NetEndpoint, ClosesItsSockets)
{
    // Filled while the endpoint lives and checked after the inner block has destroyed it. The
    // numbers must not be reused in between, so nothing may open a descriptor before the checks.
    std::vector<int> descriptors;
    {
        BNetEndpoint endpoint(SOCK_DGRAM);
        ASSERT_GE(endpoint.Socket(), 0);
        for (int family : { AF_INET, AF_INET6 }) {
            if (endpoint.Socket(family) >= 0)
                descriptors.push_back(endpoint.Socket(family));
        }
    }
    for (int descriptor : descriptors) {
        EXPECT_EQ(fcntl(descriptor, F_GETFD), -1);
        EXPECT_EQ(errno, EBADF);
    }
}

// SO_RCVBUF alone is granted up to net.core.rmem_max, which the kernel reports doubled.
TEST(NetEndpoint, ReceiveBufferIsAtLeastWhatTheSystemGrantsEveryone)
{
    std::ifstream limit("/proc/sys/net/core/rmem_max");
    int rmemMax = 0;
    if (!(limit >> rmemMax))
        GTEST_SKIP() << "no /proc/sys/net/core/rmem_max";
    BNetEndpoint endpoint(SOCK_DGRAM);
    // For example, a limit of 212992 asks for at least 425984.
    EXPECT_GE(endpoint.ReceiveBufferSize(), 2 * rmemMax);
}

TEST(NetEndpoint, FailedBindSaysWhy)
{
    BoundEndpoint first;
    BNetEndpoint second(SOCK_DGRAM);
    // The first endpoint holds the port on each family it could bind, so no family is left and the
    // whole bind fails. Statuses are negated errno values, while strerror takes the positive one.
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
    // One past the highest port. Cut to 16 bits it would become 0 and quietly bind a free port.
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
    // The result is the reason the bind failed, not B_TIMED_OUT, though the time-out is waited
    // out.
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
    // Only the sign is checked, so the test does not fix which error a closed endpoint reports.
    EXPECT_LT(bound.endpoint.ReceiveFrom(buffer, sizeof(buffer), from, 0), 0);
}
