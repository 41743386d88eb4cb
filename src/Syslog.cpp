#include "Syslog.h"

#include <Application.h>
#include <Message.h>
#include <NetAddress.h>
#include <Privileges.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

static const size_t kDatagramSize = 1500;
static const bigtime_t kReceiveTimeout = 100000;

// fReceiving is raised here, before the thread starts, and never by the loop: a stop request that comes
// before the start message is dispatched then finds the flag already up and lowers it for good, and the loop
// ends after its first receive. Raising it on entry to the loop would overwrite such a request.
TSyslog::TSyslog(BLooper* target, BMessage* message, uint32 port)
    : BLooper("SyslogLooper", 10, 100)
    , fReceiving(true)
    , fTarget(nullptr)
    , fMessage(nullptr)
    , fEndpoint(SOCK_STREAM)
{
    BMessage start(MSG_START_RECEIVING);
    fTarget = target != nullptr ? target : be_app;
    fMessage = message;
    fMessage->AddString("log", "dummy");

    fEndpoint.SetProtocol(SOCK_DGRAM);
    fEndpoint.Bind(int(port));
    if (fEndpoint.InitCheck() != B_OK) {
        ReportListenFailure(port);
    } else {
        ReportHalfListening();
        DescribeListening();
    }
    fEndpoint.SetNonBlocking(false);
    fEndpoint.SetTimeout(kReceiveTimeout);

    // Without its thread nothing is heard: the log says so, and the window goes on holding what it has.
    thread_id thread = Run();
    if (thread < 0) {
        char text[160];
        snprintf(text, sizeof(text),
            "kelvane: cannot receive syslog: %s; free some memory and start Kelvane again",
            thread == B_NO_MEMORY ? "not enough memory" : strstatus(thread));
        Report(text);
        return;
    }
    PostMessage(&start);
}

TSyslog::~TSyslog()
{
    delete fMessage;
}

// This program's file as a shell word to paste: its real path, quoted when it holds anything but the
// characters of a plain path, with any byte that is not printable ASCII written as \xHH inside $'...'.
static std::string ProgramPathWord()
{
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return "/usr/bin/kelvane";
    std::string plain(path, size_t(length));
    if (plain.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._+-")
        == std::string::npos)
        return plain;
    std::string word = "$'";
    for (unsigned char byte : plain) {
        if (byte < 0x20 || byte >= 0x7F || byte == '\\' || byte == '\'') {
            char escaped[5];
            snprintf(escaped, sizeof(escaped), "\\x%02X", byte);
            word += escaped;
        } else {
            word += char(byte);
        }
    }
    return word + "'";
}

// A port that cannot be heard on would otherwise leave the log empty with no word why. The reason goes to
// stderr and, as the first line, to the log itself; the loop then runs as usual, each receive failing after
// its time-out.
//
// Without the capability to bind a low port the reason alone is no help: the lines after it say how to get
// it, each short enough for the default window (40 columns), the commands on lines of their own from the
// first column, so that they can be selected, copied and pasted into a shell as they are. The reason goes on
// a line of its own in the log where the two would not fit together; stderr has them on one line.
void TSyslog::ReportListenFailure(uint32 port)
{
    const size_t kColumns = 40;
    char what[64];
    snprintf(what, sizeof(what), "kelvane: cannot listen on UDP port %u", unsigned(port));
    std::string text = std::string(what) + ": " + fEndpoint.ErrorStr();
    if (text.size() <= kColumns) {
        Report(text.c_str());
    } else {
        fprintf(stderr, "%s\n", text.c_str());
        PostLine((std::string(what) + ":").c_str());
        PostLine((std::string("kelvane: ") + fEndpoint.ErrorStr()).c_str());
    }
    if (fEndpoint.Error() != -EACCES)
        return;

    char sysctl[64];
    snprintf(sysctl, sizeof(sysctl), "net.ipv4.ip_unprivileged_port_start=%u", unsigned(port));
    const std::string fix[] = {
        "kelvane: as root, or with sudo, run",
        "setcap cap_net_bind_service=+ep \\",
        ProgramPathWord(),
        "kelvane: or let all programs bind it:",
        "sysctl \\",
        sysctl,
        "kelvane: see the manual: man kelvane",
    };
    for (const std::string& line : fix)
        Report(line.c_str());
}

// Another program holding the port on one family (a daemon's 0.0.0.0:514) leaves the log filling with what
// comes over the other, and nothing would tell the person that half of their devices go unheard.
void TSyslog::ReportHalfListening()
{
    const int families[] = { AF_INET, AF_INET6 };
    for (int i = 0; i < 2; i++) {
        status_t status = fEndpoint.BindStatus(families[i]);
        if (status == B_OK || status == B_NO_INIT)
            continue;
        char missed[64];
        char heard[64];
        fEndpoint.BindAddress(families[i]).AddressText(missed, sizeof(missed));
        fEndpoint.BindAddress(families[1 - i]).AddressText(heard, sizeof(heard));
        char text[256];
        snprintf(text, sizeof(text), "kelvane: cannot listen on UDP %s: %s; listening on %s only", missed,
            strstatus(status), heard);
        Report(text);
    }
}

// The port as bound, and the one family's address when the other could not be had (a system without one
// of them misses nothing).
void TSyslog::DescribeListening()
{
    auto missed = [this](int family) {
        status_t status = fEndpoint.BindStatus(family);
        return status != B_OK && status != B_NO_INIT;
    };
    if (!missed(AF_INET) && !missed(AF_INET6)) {
        fListening = "Listening on UDP port " + std::to_string(fEndpoint.LocalAddress().Port());
        return;
    }
    char address[64];
    fEndpoint.BindAddress(missed(AF_INET) ? AF_INET6 : AF_INET).AddressText(address, sizeof(address));
    fListening = std::string("Listening on UDP ") + address + " only";
}

void TSyslog::Report(const char* text)
{
    fprintf(stderr, "%s\n", text);
    PostLine(text);
}

void TSyslog::PostLine(const char* text)
{
    fMessage->ReplaceString("log", text);
    fTarget->PostMessage(fMessage);
}

void TSyslog::MessageReceived(BMessage* message)
{
    if (message->what == MSG_START_RECEIVING)
        Receiving();
}

void TSyslog::Receiving()
{
    // Capabilities belong to each thread, and this one began while its creator still held what binding the
    // port needed. It reads what anyone on the network sends, so it gives its own up before the first read.
    status_t dropped = drop_privileges();
    if (dropped != B_OK)
        fprintf(stderr, "kelvane: cannot drop the receiver's privileges: %s\n", strstatus(dropped));

    BNetAddress from(nullptr, 0);
    char buffer[kDatagramSize + 1];
    do {
        int32 received = fEndpoint.ReceiveFrom(buffer, kDatagramSize, from, 0);
        if (received >= 0)
            ReportSystemDrops();
        if (received > 0) {
            CleanDatagram(buffer, size_t(received));
            fMessage->ReplaceString("log", buffer, size_t(received));
            Post();
        }
    } while (fReceiving);
}

void UnreadLinesReport(int64 lines, char* text, size_t size)
{
    snprintf(text, size,
        "kelvane: %lld line%s lost before %s could be read: the system's receive buffer was full",
        (long long)lines, lines == 1 ? " was" : "s were", lines == 1 ? "it" : "they");
}

// The system drops datagrams when the socket's buffer is full: the receiver was stopped (SIGSTOP, a
// debugger, a suspended session) or could not keep up. The count comes with the datagram after them, so
// the target, told before that datagram, puts its line where they would have been; it holds the count
// until the log has room for the line. Should the post fail, it is tried again, with whatever was lost
// since, before the next datagram.
void TSyslog::ReportSystemDrops()
{
    uint64 lost = fEndpoint.LostDatagrams();
    if (lost <= fSaidLost)
        return;
    int64 lines = int64(lost - fSaidLost);
    BMessage unread(MSG_SYSLOG_LINES_UNREAD);
    if (unread.AddInt64("lines", lines) != B_OK || fTarget->PostMessage(&unread) != B_OK)
        return;
    char text[160];
    UnreadLinesReport(lines, text, sizeof(text));
    fprintf(stderr, "%s\n", text);
    fSaidLost = lost;
}

// A post fails only when memory for it cannot be had. The line is gone then, but not unaccounted for: before
// the next line, the target is told how many went, to report them with the lines it had no room for itself.
void TSyslog::Post()
{
    if (fUnposted > 0) {
        BMessage lost(MSG_SYSLOG_LINES_LOST);
        if (lost.AddInt64("lines", fUnposted) != B_OK || fTarget->PostMessage(&lost) != B_OK) {
            fUnposted++;
            return;
        }
        fUnposted = 0;
    }
    if (fTarget->PostMessage(fMessage) != B_OK)
        fUnposted++;
}
