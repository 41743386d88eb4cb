// Another program on the same desktop pushing a window around, for the end-to-end scripts: what any client
// may send any window, and how long the window then takes to show it is alive.
//
//   xhostile configure WID W H     send one synthetic ConfigureNotify claiming the window is W x H
//   xhostile keys WID COUNT        send COUNT synthetic Alt+Return presses (XSendEvent) to the window
//   xhostile grab                  take the pointer, as a program busy with a drag of its own would, and
//                                  hold it until killed; prints "grabbed" once it has it
//   xhostile storm WID COUNT real|synthetic
//                                  resize the window COUNT times (real: XResizeWindow, as another client
//                                  may; synthetic: ConfigureNotify events that claim it), while asking it
//                                  _NET_WM_PING every 10 ms from a connection of its own, as a window manager
//                                  does, and then for a second more; prints
//                                  "pings=N answered=A longest_ms=L": how many were sent, how many answered
//                                  within a second, and the longest wait for an answer
//
// Exits 2 when the display cannot be opened, 1 on bad arguments.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

Display* Open()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        fprintf(stderr, "xhostile: cannot open display \"%s\"\n", getenv("DISPLAY") ? getenv("DISPLAY") : "");
        exit(2);
    }
    return display;
}

long long NowMicroseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000LL + now.tv_nsec / 1000;
}

XEvent SyntheticConfigure(Window window, int width, int height)
{
    XEvent event = {};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.event = window;
    event.xconfigure.window = window;
    event.xconfigure.x = 0;
    event.xconfigure.y = 0;
    event.xconfigure.width = width;
    event.xconfigure.height = height;
    return event;
}

int Configure(Window window, int width, int height)
{
    Display* display = Open();
    XEvent event = SyntheticConfigure(window, width, height);
    XSendEvent(display, window, False, StructureNotifyMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}

int Keys(Window window, int count)
{
    Display* display = Open();
    XEvent event = {};
    event.xkey.type = KeyPress;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.time = CurrentTime;
    event.xkey.state = Mod1Mask;
    event.xkey.keycode = XKeysymToKeycode(display, XK_Return);
    event.xkey.same_screen = True;
    for (int i = 0; i < count; i++)
        XSendEvent(display, window, False, KeyPressMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}

int Grab()
{
    Display* display = Open();
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    Window window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, CopyFromParent,
        InputOnly, CopyFromParent, CWOverrideRedirect, &attributes);
    XMapRaised(display, window);
    XSync(display, False);
    for (int attempt = 0; attempt < 200; attempt++) {
        if (XGrabPointer(display, window, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                CurrentTime)
            == GrabSuccess) {
            printf("grabbed\n");
            fflush(stdout);
            for (;;)
                pause();
        }
        usleep(10'000);
    }
    fprintf(stderr, "xhostile: cannot take the pointer\n");
    return 1;
}

// Pings sent and not yet answered, by the number each carries as its time.
class Pinger {
public:
    explicit Pinger(Window window)
        : fDisplay(Open())
        , fWindow(window)
        , fRoot(DefaultRootWindow(fDisplay))
        , fProtocols(XInternAtom(fDisplay, "WM_PROTOCOLS", False))
        , fPing(XInternAtom(fDisplay, "_NET_WM_PING", False))
    {
        // The answer goes to the root, to whoever listens for its children's changes.
        XSelectInput(fDisplay, fRoot, SubstructureNotifyMask);
        XSync(fDisplay, False);
    }
    ~Pinger() { XCloseDisplay(fDisplay); }

    void Ping()
    {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = fWindow;
        event.xclient.message_type = fProtocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(fPing);
        event.xclient.data.l[1] = ++fSent;
        event.xclient.data.l[2] = long(fWindow);
        fWaiting[fSent] = NowMicroseconds();
        XSendEvent(fDisplay, fWindow, False, NoEventMask, &event);
        XFlush(fDisplay);
    }

    // Reads the answers that have come, waiting up to `wait` microseconds for the first.
    void Read(long long wait)
    {
        pollfd ready = { ConnectionNumber(fDisplay), POLLIN, 0 };
        if (XPending(fDisplay) == 0)
            poll(&ready, 1, int(std::max(0LL, wait / 1000)));
        while (XPending(fDisplay) > 0) {
            XEvent event;
            XNextEvent(fDisplay, &event);
            if (event.type != ClientMessage || event.xclient.message_type != fProtocols
                || Atom(event.xclient.data.l[0]) != fPing)
                continue;
            auto found = fWaiting.find(event.xclient.data.l[1]);
            if (found == fWaiting.end())
                continue;
            long long waited = NowMicroseconds() - found->second;
            if (waited <= 1'000'000)
                fAnswered++;
            fLongest = std::max(fLongest, waited);
            fWaiting.erase(found);
        }
        // One not answered in a second counts as that long, at least.
        long long now = NowMicroseconds();
        for (const auto& [number, sent] : fWaiting)
            fLongest = std::max(fLongest, now - sent);
    }

    void Report() const
    {
        printf("pings=%ld answered=%d longest_ms=%lld\n", fSent, fAnswered, fLongest / 1000);
    }

private:
    Display* fDisplay;
    Window fWindow;
    Window fRoot;
    Atom fProtocols;
    Atom fPing;
    long fSent = 0;
    int fAnswered = 0;
    long long fLongest = 0;
    std::map<long, long long> fWaiting;
};

int Storm(Window window, int count, bool real)
{
    const long long kPingInterval = 10'000;
    const int kBurst = 20; // resizes between looks at the clock
    Display* display = Open();
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
        fprintf(stderr, "xhostile: no window %lu\n", window);
        return 1;
    }
    Pinger pinger(window);
    long long nextPing = 0;
    auto pingIfDue = [&] {
        long long now = NowMicroseconds();
        if (now >= nextPing) {
            pinger.Ping();
            nextPing = now + kPingInterval;
        }
        pinger.Read(0);
    };
    for (int i = 0; i < count; i++) {
        int width = attributes.width + (i % 2 == 0 ? 40 : 0) + i % 7;
        int height = attributes.height + (i % 2 == 0 ? 30 : 0) + i % 5;
        if (real) {
            XResizeWindow(display, window, unsigned(width), unsigned(height));
        } else {
            XEvent event = SyntheticConfigure(window, width, height);
            XSendEvent(display, window, False, StructureNotifyMask, &event);
        }
        if (i % kBurst == kBurst - 1) {
            // The server takes the storm as fast as it can, and no faster: what is sent waits in it.
            XSync(display, False);
            pingIfDue();
        }
    }
    if (real)
        XResizeWindow(display, window, unsigned(attributes.width), unsigned(attributes.height));
    XSync(display, False);
    long long end = NowMicroseconds() + 1'000'000;
    while (NowMicroseconds() < end) {
        pingIfDue();
        pinger.Read(kPingInterval);
    }
    pinger.Report();
    XCloseDisplay(display);
    return 0;
}

int Usage()
{
    fprintf(stderr,
        "usage: xhostile configure WID W H | keys WID COUNT | grab | storm WID COUNT real|synthetic\n");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && strcmp(argv[1], "grab") == 0)
        return Grab();
    if (argc < 4)
        return Usage();
    Window window = Window(strtoul(argv[2], nullptr, 0));
    if (strcmp(argv[1], "configure") == 0 && argc == 5)
        return Configure(window, atoi(argv[3]), atoi(argv[4]));
    if (strcmp(argv[1], "keys") == 0 && argc == 4)
        return Keys(window, atoi(argv[3]));
    if (strcmp(argv[1], "storm") == 0 && argc == 5)
        return Storm(window, atoi(argv[3]), strcmp(argv[4], "real") == 0);
    return Usage();
}
