#include "X11Connection.h"

#include "BurstNotice.h"

#include <X11/Xauth.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace kit::x11 {

namespace {

struct TrapState {
    int depth = 0;
    int firstError = 0;
};

thread_local TrapState tTrap;

// A normal end is 1; this tells a script that the display went away under the program.
const int kExitDisplayLost = 2;

int RecordError(Display* display, XErrorEvent* event)
{
    if (tTrap.depth > 0) {
        if (tTrap.firstError == 0)
            tTrap.firstError = event->error_code;
        return 0;
    }
    // Not expected by anyone: worth a line, never worth ending the program. The text may come from the
    // server (an extension's error name).
    char text[128];
    XGetErrorText(display, event->error_code, text, sizeof text);
    char line[512];
    snprintf(line, sizeof line, "%s: X error: %s (request %d.%d)\n",
        EscapeControls(program_invocation_short_name).c_str(), EscapeControls(text).c_str(),
        event->request_code, event->minor_code);
    SayOncePerBurst(line);
    return 0;
}

int ConnectionLost(Display* display)
{
    EndForLostDisplay(DisplayString(display));
}

void InstallHandlersOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Every window has its own connection on its own thread; Xlib's shared state needs its locks.
        XInitThreads();
        XSetErrorHandler(RecordError);
        XSetIOErrorHandler(ConnectionLost);
        // A write to a connection the server has just closed would otherwise kill the process with SIGPIPE
        // before Xlib can say so; ignored, the write fails and ConnectionLost above says what happened.
        // The program writes to no pipe or stream socket whose reader's end it would want to die of.
        signal(SIGPIPE, SIG_IGN);
    });
}

// How the authority file names the server at the other end of a connection: the machine's own name for a
// local one (a Unix socket, or TCP over the loopback), else its address.
struct ServerAddress {
    unsigned short family = FamilyLocal;
    std::string address;
};

ServerAddress AddressOf(int fd)
{
    ServerAddress server;
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    server.address = host;
    sockaddr_storage peer = {};
    socklen_t length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return server;
    if (peer.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&peer);
        if ((ntohl(in->sin_addr.s_addr) >> 24) != 127) {
            server.family = FamilyInternet;
            server.address.assign(reinterpret_cast<const char*>(&in->sin_addr), 4);
        }
    } else if (peer.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&peer);
        if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr)) {
            server.family = FamilyInternet;
            server.address.assign(reinterpret_cast<const char*>(&in6->sin6_addr) + 12, 4);
        } else if (!IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr)) {
            server.family = FamilyInternet6;
            server.address.assign(reinterpret_cast<const char*>(&in6->sin6_addr), 16);
        }
    }
    return server;
}

// The display's number in its name: "host:12.0" is 12.
std::string DisplayNumber(const std::string& name)
{
    size_t colon = name.rfind(':');
    if (colon == std::string::npos)
        return std::string();
    std::string number = name.substr(colon + 1);
    return number.substr(0, number.find('.'));
}

// The cookie the authority file holds for the server `display` is connected to, as Xlib itself would pick
// it, handed to Xlib for the connections to come; nothing when the file has none (the server then lets the
// program in by other means, which later connections will meet the same way).
struct Authority {
    std::string protocol; // empty: none was found
    std::string data;
};

Authority& KeptAuthority()
{
    static Authority authority;
    return authority;
}

void KeepAuthority(Display* display, const std::string& name)
{
    ServerAddress server = AddressOf(ConnectionNumber(display));
    std::string number = DisplayNumber(name);
    char cookieName[] = "MIT-MAGIC-COOKIE-1";
    char* types[] = { cookieName };
    int typeLengths[] = { int(strlen(cookieName)) };
    Xauth* entry = XauGetBestAuthByAddr(server.family, (unsigned short)server.address.size(),
        server.address.data(), (unsigned short)number.size(), number.data(), 1, types, typeLengths);
    if (entry == nullptr)
        return;
    // Kept for the process's life: Xlib reads it at every later XOpenDisplay.
    Authority& kept = KeptAuthority();
    kept.protocol.assign(entry->name, entry->name_length);
    kept.data.assign(entry->data, entry->data_length);
    XauDisposeAuth(entry);
    XSetAuthorization(
        kept.protocol.data(), int(kept.protocol.size()), kept.data.data(), int(kept.data.size()));
}

void KeepAuthorityOnce(Display* display, const std::string& name)
{
    static std::once_flag once;
    std::call_once(once, [&] { KeepAuthority(display, name); });
}

} // namespace

void SayOncePerBurst(const std::string& line)
{
    static BurstNotice notices;
    if (notices.ShouldSay(line, system_time()))
        fputs(line.c_str(), stderr);
}

std::string EscapeControls(std::string_view text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\t') {
            escaped += "\\t";
        } else if (byte < 0x20 || byte >= 0x7F) {
            escaped += "\\x";
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0xF];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string DisplayName(const char* name)
{
    if (name && *name)
        return name;
    const char* variable = getenv("DISPLAY");
    return variable ? variable : "";
}

Display* OpenConnection(std::string* error)
{
    InstallHandlersOnce();
    std::string name = DisplayName();
    if (name.empty()) {
        if (error)
            *error = "cannot open display (DISPLAY is not set)";
        return nullptr;
    }
    Display* display = XOpenDisplay(name.c_str());
    if (!display) {
        if (error)
            *error = "cannot open display \"" + EscapeControls(name) + "\"";
        return nullptr;
    }
    fcntl(ConnectionNumber(display), F_SETFD, FD_CLOEXEC);
    KeepAuthorityOnce(display, name);
    return display;
}

xcb_connection_t* OpenXcbConnection(std::string* error)
{
    std::string name = DisplayName();
    if (name.empty()) {
        if (error)
            *error = "cannot open display (DISPLAY is not set)";
        return nullptr;
    }
    // Only once the first Xlib connection has kept the authority is it there to hand over.
    const Authority& kept = KeptAuthority();
    xcb_auth_info_t authority = { int(kept.protocol.size()), const_cast<char*>(kept.protocol.data()),
        int(kept.data.size()), const_cast<char*>(kept.data.data()) };
    xcb_connection_t* connection = xcb_connect_to_display_with_auth_info(
        name.c_str(), kept.protocol.empty() ? nullptr : &authority, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        if (error)
            *error = "cannot open display \"" + EscapeControls(name) + "\"";
        return nullptr;
    }
    fcntl(xcb_get_file_descriptor(connection), F_SETFD, FD_CLOEXEC);
    return connection;
}

void EndForLostDisplay(const std::string& display)
{
    // Every connection breaks when the server goes, each window's on its own thread: the others wait for
    // the first to end the process.
    static std::atomic<bool> reported { false };
    if (reported.exchange(true)) {
        for (;;)
            pause();
    }
    // Xlib cannot go on once its handler returns; other threads may still run, so leave without running
    // destructors under their feet.
    fprintf(stderr, "%s: lost the connection to the X display \"%s\"\n",
        EscapeControls(program_invocation_short_name).c_str(), EscapeControls(display).c_str());
    fflush(stderr);
    _exit(kExitDisplayLost);
}

bool HasEvent(Display* display)
{
    // QLength reads Xlib's count without its lock, which only the thread that uses the connection may do.
    return QLength(display) > 0 || XPending(display) > 0;
}

ErrorTrap::ErrorTrap(Display* display)
    : fDisplay(display)
{
    // The enclosing trap's requests so far are answered first, so that their errors stay with it.
    if (tTrap.depth > 0)
        XSync(display, False);
    fOuterError = tTrap.firstError;
    tTrap.firstError = 0;
    tTrap.depth++;
}

ErrorTrap::~ErrorTrap()
{
    // Errors of requests made inside the trap arrive later; collect them before the trap closes.
    XSync(fDisplay, False);
    tTrap.depth--;
    tTrap.firstError = fOuterError;
}

bool ErrorTrap::Failed()
{
    XSync(fDisplay, False);
    return tTrap.firstError != 0;
}

int ErrorTrap::FirstError() const
{
    return tTrap.firstError;
}

} // namespace kit::x11
