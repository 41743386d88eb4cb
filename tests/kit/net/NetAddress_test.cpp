/*
 * Builds addresses from a host and a port and checks the status, family, port and host text read
 * back.
 */
#include <NetAddress.h>

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <string>

TEST(NetAddress, HoldsWhatItWasGiven)
{
    struct Case {
        const char* host;
        unsigned short port;
        int family;
        const char* text;
    };
    // A null host is no failure: it gives an unspecified family and empty text, yet port 514 is
    // kept. An IPv4-mapped host stays IPv6.
    const Case cases[] = {
        { nullptr, 0, AF_UNSPEC, "" },
        { nullptr, 514, AF_UNSPEC, "" },
        { "127.0.0.1", 514, AF_INET, "127.0.0.1" },
        { "::1", 6514, AF_INET6, "::1" },
        { "::ffff:10.0.0.1", 1, AF_INET6, "::ffff:10.0.0.1" },
    };
    for (const Case& c : cases) {
        std::string why = c.host ? c.host : "(no host)";
        BNetAddress address(c.host, c.port);
        EXPECT_EQ(address.InitCheck(), B_OK) << why;
        EXPECT_EQ(address.Family(), c.family) << why;
        EXPECT_EQ(address.Port(), c.port) << why;
        char text[64];
        EXPECT_STREQ(address.HostText(text, sizeof(text)), c.text) << why;
    }
}
