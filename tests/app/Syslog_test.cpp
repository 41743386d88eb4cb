#include "LineCollector.h"
#include "Syslog.h"

#include <Message.h>
#include <NetEndpoint.h>
#include <Thread.h>
#include <UdpSender.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace std::string_literals;

namespace {

// The receiver checks its flag once per receive, and a receive waits 0.1 s at most. Stopping must come well
// within this; the margin is for loaded sanitizer builds, not a measure of speed.
const bigtime_t kStopBound = 2000000;

class SyslogTest : public ::testing::Test {
protected:
    void SetUp() override { fCollector = new kit::test::MessageInbox; }

    void TearDown() override
    {
        if (fSyslog != nullptr)
            StopReceiver();
        if (fCollector != nullptr)
            fCollector->Stop();
    }

    void StartReceiver(uint32 port = 0)
    {
        fSyslog = new TSyslog(fCollector, new BMessage(MSG_SYSLOG_LINE), port);
        fPort = fSyslog->fEndpoint.LocalAddress().Port();
        ASSERT_NE(fPort, 0);
        fSender = std::make_unique<UdpSender>(fPort);
        ASSERT_TRUE(fSender->IsOpen()) << strerror(errno);
    }

    // As the log window does it, but with a bounded Lock so that a loop that never ends fails the test
    // instead of hanging it. Returns how long the stop took.
    bigtime_t StopReceiver()
    {
        fSyslog->fReceiving = false;
        return LockAndQuitReceiver();
    }

    bigtime_t LockAndQuitReceiver()
    {
        bigtime_t start = system_time();
        if (fSyslog->LockWithTimeout(kStopBound) != B_OK) {
            ADD_FAILURE() << "the receive loop did not end";
            // Both are left running: quitting the collector now would pull it from under the receiver.
            fSyslog = nullptr;
            fCollector = nullptr;
            return kStopBound;
        }
        fSyslog->Quit();
        fSyslog = nullptr;
        return system_time() - start;
    }

    // True once the receiver's thread is inside its loop, which holds the looper's lock for good: a Lock
    // that cannot be had within a short while says so. One that succeeds came before the start message was
    // dispatched, and is let go at once.
    bool WaitUntilReceiving()
    {
        bigtime_t deadline = system_time() + kStopBound;
        while (system_time() < deadline) {
            if (fSyslog->LockWithTimeout(20000) != B_OK)
                return true;
            fSyslog->Unlock();
            std::this_thread::yield();
        }
        return false;
    }

    void Send(const std::string& datagram) { ASSERT_TRUE(fSender->Send(datagram)); }

    kit::test::MessageInbox* fCollector = nullptr;
    TSyslog* fSyslog = nullptr;
    unsigned short fPort = 0;
    std::unique_ptr<UdpSender> fSender;
};

} // namespace

TEST(CleanDatagram, KeepsPrintableSevenBitBytesAndBlanksTheRest)
{
    for (int byte = 0; byte < 256; byte++) {
        char buffer[2] = { char(byte), 'x' };
        CleanDatagram(buffer, 1);
        char expected = byte >= 0x20 && byte <= 0x7F ? char(byte) : ' ';
        EXPECT_EQ(buffer[0], expected) << "byte " << byte;
        EXPECT_EQ(buffer[1], '\0') << "byte " << byte;
    }
}

TEST_F(SyslogTest, TurnsEachDatagramIntoOneCleanedLine)
{
    struct Case {
        const char* why;
        std::string datagram;
        std::string line;
    };
    const Case cases[] = {
        { "an RFC 3164 line keeps every part; its line feed becomes a space",
            "<34>Oct 11 22:14:15 mymachine su: 'su root' failed for lonvick on /dev/pts/8\n",
            "<34>Oct 11 22:14:15 mymachine su: 'su root' failed for lonvick on /dev/pts/8 " },
        { "NULs show as spaces and the line keeps its length", "a\0b\0\0c"s, "a b  c" },
        { "a datagram of one NUL is a line of one space", "\0"s, " " },
        { "UTF-8 e acute (0xC3 0xA9) becomes two spaces", "caf\xC3\xA9!", "caf  !" },
        { "0x7F stays", "del\x7F", "del\x7F" },
        { "0x1F and 0x80 become spaces", "\x1F\x80", "  " },
        { "0xFF becomes a space", "\xFF", " " },
        { "tab, carriage return and escape become spaces", "a\tb\r\x1B[0m", "a b  [0m" },
        { "space to tilde stay", " !\"#$%&'()*+,-./09:;<=>?@AZ[\\]^_`az{|}~",
            " !\"#$%&'()*+,-./09:;<=>?@AZ[\\]^_`az{|}~" },
    };
    StartReceiver();
    for (const Case& c : cases)
        Send(c.datagram);

    std::vector<CollectedLine> lines = LinesOf(fCollector->WaitForCount(std::size(cases)));
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); i++) {
        EXPECT_EQ(lines[i].text, cases[i].line) << cases[i].why;
        EXPECT_EQ(lines[i].what, uint32(MSG_SYSLOG_LINE)) << cases[i].why;
        EXPECT_EQ(lines[i].fields, 1) << cases[i].why;
        EXPECT_EQ(lines[i].strings, 1) << cases[i].why;
    }
}

// What the empty log's hint says: the port as bound, here the one the system chose.
TEST_F(SyslogTest, SaysWhatItListensOn)
{
    StartReceiver();
    EXPECT_EQ(fSyslog->fListening, "Listening on UDP port " + std::to_string(fPort));
}

TEST_F(SyslogTest, PostsAFullSizeDatagramWhole)
{
    std::string datagram;
    for (int i = 0; i < 1500; i++)
        datagram += char(0x20 + i % 95);
    StartReceiver();
    Send(datagram);
    std::vector<std::string> lines = TextsOf(fCollector->WaitForCount(1));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], datagram);
}

TEST_F(SyslogTest, CutsALongerDatagramAtFifteenHundredBytes)
{
    std::string datagram = std::string(1500, 'k') + std::string(500, 'd');
    StartReceiver();
    Send(datagram);
    Send("after");
    std::vector<std::string> lines = TextsOf(fCollector->WaitForCount(2));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(1500, 'k'));
    EXPECT_EQ(lines[1], "after");
}

TEST_F(SyslogTest, AnEmptyDatagramGivesNoLine)
{
    StartReceiver();
    Send("");
    Send("marker");
    EXPECT_EQ(TextsOf(fCollector->WaitForCount(1)), std::vector<std::string> { "marker" });
    StopReceiver();
    EXPECT_EQ(fCollector->WaitForCount(0).size(), 1u);
}

// Over one family, or the two taking turns datagram by datagram (0 over IPv4, 1 over IPv6, ...): the lines
// come in the order they were sent.
TEST_F(SyslogTest, BackToBackDatagramsArriveInOrderEachWithOnlyItsOwnText)
{
    StartReceiver();
    UdpSender overIPv6(fPort, AF_INET6);
    std::vector<std::string> sent;
    for (bool alternate : { false, true }) {
        if (alternate && !overIPv6.IsOpen())
            GTEST_SKIP() << "no IPv6 here: " << strerror(errno);
        for (int i = 0; i < 200; i++) {
            // Long and short in turn: a line that kept any of the one before it would show.
            sent.push_back(i % 2 == 0 ? "<13>a longer line number " + std::to_string(i) : std::to_string(i));
            ASSERT_TRUE((alternate && i % 2 == 1 ? overIPv6 : *fSender).Send(sent.back()));
        }
        EXPECT_EQ(TextsOf(fCollector->WaitForCount(sent.size())), sent)
            << (alternate ? "the families taking turns" : "over IPv4");
    }
}

TEST_F(SyslogTest, StopsWithinAboutOneTimeoutWhenIdle)
{
    StartReceiver();
    Send("running");
    ASSERT_EQ(TextsOf(fCollector->WaitForCount(1)).size(), 1u);
    EXPECT_LT(StopReceiver(), kStopBound);
}

TEST_F(SyslogTest, StopsWhileDatagramsKeepArriving)
{
    StartReceiver();
    std::atomic<bool> flooding { true };
    std::thread flood([&] {
        UdpSender sender(fPort);
        for (int i = 0; flooding; i++)
            sender.Send("<13>flood " + std::to_string(i));
    });
    fCollector->WaitForCount(100);
    EXPECT_LT(StopReceiver(), kStopBound);
    flooding = false;
    flood.join();
    EXPECT_GE(fCollector->WaitForCount(0).size(), 100u);
}

// The stop request races the start message on purpose: it is made as soon as the receiver exists, mostly
// before its thread has entered the loop. The datagram sent next proves the loop then ran, and it must still
// end; a loop that raised its flag again on entry would run on for ever.
TEST_F(SyslogTest, StopRequestedBeforeTheLoopStartsIsHonoured)
{
    for (int round = 0; round < 10 && !HasFailure(); round++) {
        fSyslog = new TSyslog(fCollector, new BMessage(MSG_SYSLOG_LINE), 0);
        fSyslog->fReceiving = false;
        UdpSender(fSyslog->fEndpoint.LocalAddress().Port()).Send("round " + std::to_string(round));
        ASSERT_EQ(fCollector->WaitForCount(size_t(round) + 1).size(), size_t(round) + 1);
        EXPECT_LT(LockAndQuitReceiver(), kStopBound) << "round " << round;
    }
}

TEST_F(SyslogTest, ReportsAPortItCannotListenOn)
{
    BNetEndpoint holder(SOCK_DGRAM);
    ASSERT_EQ(holder.Bind(0), B_OK);
    uint16 port = holder.LocalAddress().Port();
    std::string expected
        = "kelvane: cannot listen on UDP port " + std::to_string(port) + ": " + strerror(EADDRINUSE);

    testing::internal::CaptureStderr();
    fSyslog = new TSyslog(fCollector, new BMessage(MSG_SYSLOG_LINE), port);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected + "\n");

    // In the log, the reason on a line of its own: the two would not fit the default window together.
    std::vector<CollectedLine> lines = LinesOf(fCollector->WaitForCount(2));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "kelvane: cannot listen on UDP port " + std::to_string(port) + ":");
    EXPECT_EQ(lines[1].text, std::string("kelvane: ") + strerror(EADDRINUSE));
    EXPECT_EQ(lines[0].what, uint32(MSG_SYSLOG_LINE));
    EXPECT_TRUE(fSyslog->fListening.empty());

    // The loop runs on, its receives failing after their time-out, and stops as usual.
    ASSERT_TRUE(WaitUntilReceiving());
    EXPECT_LT(StopReceiver(), kStopBound);
    EXPECT_EQ(fCollector->WaitForCount(0).size(), 2u);
}

// A receiver whose thread the system has no room for says so, as a line of the log and on stderr, instead of
// ending the program, and stops as any other.
TEST_F(SyslogTest, ReportsAThreadItCannotStart)
{
    const std::string expected
        = "kelvane: cannot receive syslog: not enough memory; free some memory and start Kelvane again";
    kit::FailThreadStarts(B_NO_MEMORY, "SyslogLooper");
    testing::internal::CaptureStderr();
    fSyslog = new TSyslog(fCollector, new BMessage(MSG_SYSLOG_LINE), 0);
    std::string said = testing::internal::GetCapturedStderr();
    kit::FailThreadStarts(B_OK);
    EXPECT_EQ(said, expected + "\n");

    std::vector<CollectedLine> lines = LinesOf(fCollector->WaitForCount(1));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, expected);
    EXPECT_LT(StopReceiver(), kStopBound);
}

// Another program holding the port on one family: the receiver says which address it could not take and
// why, as the first line and on stderr, and hears the other family.
TEST_F(SyslogTest, ReportsAHalfTakenPortAndHearsTheOtherHalf)
{
    struct Case {
        int taken, heard;
        const char* takenAddress;
        const char* heardAddress;
    };
    const Case cases[] = {
        { AF_INET, AF_INET6, "0.0.0.0", "[::]" },
        { AF_INET6, AF_INET, "[::]", "0.0.0.0" },
    };
    for (const Case& c : cases) {
        int holder = socket(c.taken, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_storage address {};
        socklen_t length;
        if (c.taken == AF_INET6) {
            int v6Only = 1;
            setsockopt(holder, IPPROTO_IPV6, IPV6_V6ONLY, &v6Only, sizeof(v6Only));
            address.ss_family = AF_INET6;
            length = sizeof(sockaddr_in6);
        } else {
            address.ss_family = AF_INET;
            length = sizeof(sockaddr_in);
        }
        if (bind(holder, reinterpret_cast<sockaddr*>(&address), length) != 0) {
            close(holder);
            GTEST_SKIP() << "cannot hold a port on family " << c.taken << ": " << strerror(errno);
        }
        getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
        uint16 port = ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
        std::string expected = "kelvane: cannot listen on UDP "s + c.takenAddress + ":" + std::to_string(port)
            + ": " + strerror(EADDRINUSE) + "; listening on " + c.heardAddress + ":" + std::to_string(port)
            + " only";

        if (fCollector == nullptr)
            fCollector = new kit::test::MessageInbox;
        testing::internal::CaptureStderr();
        fSyslog = new TSyslog(fCollector, new BMessage(MSG_SYSLOG_LINE), port);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected + "\n");

        BNetEndpoint sender(SOCK_DGRAM);
        BNetAddress to(c.heard == AF_INET ? "127.0.0.1" : "::1", port);
        ASSERT_EQ(sendto(sender.Socket(c.heard), "heard", 5, 0, to.SockAddr(), to.Length()), 5)
            << strerror(errno);
        std::vector<std::string> lines = TextsOf(fCollector->WaitForCount(2));
        EXPECT_EQ(lines, (std::vector<std::string> { expected, "heard" }));
        EXPECT_EQ(fSyslog->fListening,
            "Listening on UDP "s + c.heardAddress + ":" + std::to_string(port) + " only");

        StopReceiver();
        fCollector->Stop();
        fCollector = nullptr;
        close(holder);
    }
}
