#pragma once

// Opening X connections, and what Xlib does on errors.
//
// Xlib's error handlers are process-wide. Protocol errors are recorded for the thread whose request caused
// them (each connection is used by one thread at a time, and Xlib calls the handler on that thread), so code
// can trap the errors of a request it expects may fail: a selection requestor that died, a window that went
// away. A lost connection is fatal for a desktop program: one line on stderr, however many connections
// break at once, and exit status 2, which a script can tell from a normal end (1).

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <string>
#include <string_view>

namespace kit::x11 {

// Outside text (a DISPLAY value, a server's words) as it may go into a message on a terminal: a backslash
// doubled, a line feed and tab as \n and \t, and every other byte outside printable ASCII (controls, DEL,
// and bytes above it, which include a terminal's 8-bit controls) as \xHH.
std::string EscapeControls(std::string_view text);

// Writes `line` (a whole line, with its newline) to stderr, unless the same line began a burst that is still
// going on (BurstNotice.h): a cause that recurs many times a second is said once.
void SayOncePerBurst(const std::string& line);

// The name Xlib would connect to: the argument, or $DISPLAY; empty when neither is set.
std::string DisplayName(const char* name = nullptr);

// Opens a connection whose descriptor is not inherited by child processes. Null with `error` set to
// `cannot open display ":0"` (the name escaped), or `cannot open display (DISPLAY is not set)`.
//
// Every window has a connection of its own, opened when the window is made, and some are made long after the
// program started: by then it may have given up the privileges it started with (a root that keeps no
// capability cannot read another user's 0600 authority file, as under sudo -E). So the authority the first
// connection used is read from the authority file once, with it, and handed to Xlib for every later one; it
// stays in memory only.
Display* OpenConnection(std::string* error);
// The same, for a connection driven by XCB alone (the selections', X11Selections.h): to the same display,
// with the same authority. Null with `error` set as above.
xcb_connection_t* OpenXcbConnection(std::string* error);

// Says on stderr that the connection to `display` (its name) is lost, and ends the process with status 2.
// The first thread to get here speaks for all.
[[noreturn]] void EndForLostDisplay(const std::string& display);

// True when an event waits to be handled: one that Xlib holds already, or else one the connection has now
// (XPending, which sends what is buffered and reads). Xlib reads all the server has whenever it reads, so it
// is asked only once the queue is empty.
bool HasEvent(Display* display);

// Collects the protocol errors of the requests made while it lives, on this thread. Traps nest: the errors
// of an inner trap's requests are its own, and an outer one goes on with those of its own requests.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Waits for the server to answer everything sent so far, then tells whether any of it failed.
    bool Failed();
    // The error code of the first failure (BadWindow, ...), 0 when none.
    int FirstError() const;

private:
    Display* fDisplay;
    int fOuterError = 0; // the enclosing trap's first error, given back when this one closes
};

} // namespace kit::x11
