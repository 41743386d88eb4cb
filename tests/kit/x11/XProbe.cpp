/*
 * Gives the tests a second X client, with a connection of its own, to look at windows from outside
 * the kit and to feed them input. Events pass through one queue: Pump moves them off the
 * connection, NextEvent takes out the first that fits and leaves the rest, and WaitFor runs Pump
 * between looks at a condition. Properties, attributes and pixels are asked of the server afresh
 * on each look. Input goes in either through XTEST, as from real devices, or as client-made events
 * through XSendEvent. Probes share one process-wide error handler, which tells their connections
 * from the kit's.
 */
#include "XProbe.h"
#include <cstdio>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <poll.h>

#include <climits>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

namespace xprobe {

namespace {

std::mutex sProbesLock;
std::set<Display*> sProbes;
XErrorHandler sKitHandler = nullptr;

// Errors about windows that went away are part of what the tests provoke: the probes' own are ignored, the
// kit's go on to the kit's handler.
int ProbeErrors(Display* display, XErrorEvent* event)
{
    {
        std::lock_guard guard(sProbesLock);
        if (sProbes.count(display))
            return 0;
    }
    // The guard's scope has ended, so the kit's handler runs without the lock held.
    return sKitHandler ? sKitHandler(display, event) : 0;
}

} // namespace

XProbe::XProbe()
    : fDisplay(XOpenDisplay(nullptr))
{
    // Thrown before anything is registered: the destructor does not run for a half-built probe, so
    // nothing may need undoing here.
    if (fDisplay == nullptr)
        throw std::runtime_error("the probe cannot open the display");
    std::lock_guard guard(sProbesLock);
    sProbes.insert(fDisplay);
    // Xlib keeps one error handler per process. From the second probe on, the previous handler is
    // ProbeErrors itself; saving that would make it call itself without end.
    XErrorHandler previous = XSetErrorHandler(ProbeErrors);
    if (previous != ProbeErrors)
        sKitHandler = previous;
    // Brings notices of top-level windows being created, mapped, moved and destroyed into the
    // queue. Unlike the redirect mask, several clients may select this one, so it does not clash
    // with a window manager.
    XSelectInput(fDisplay, DefaultRootWindow(fDisplay), SubstructureNotifyMask);
}

XProbe::~XProbe()
{
    // Closed while still registered, so that errors arriving during the close are still ignored.
    XCloseDisplay(fDisplay);
    std::lock_guard guard(sProbesLock);
    sProbes.erase(fDisplay);
}

Atom XProbe::Intern(const char* name)
{
    return XInternAtom(fDisplay, name, False);
}

// Sleeps up to `wait` microseconds, and only when no event is at hand, then moves all that are
// pending into fQueue.
void XProbe::Pump(bigtime_t wait)
{
    XFlush(fDisplay);
    // poll sees only the socket; events Xlib has already read into memory have to be ruled out
    // first, or it would sleep on top of them.
    if (XPending(fDisplay) == 0) {
        pollfd fd = { ConnectionNumber(fDisplay), POLLIN, 0 };
        // poll counts in milliseconds: 5'000 becomes 5, and anything under 1'000 becomes 0, a look
        // without sleep.
        poll(&fd, 1, int(wait / 1000));
    }
    while (XPending(fDisplay) > 0) {
        XEvent event;
        XNextEvent(fDisplay, &event);
        fQueue.push_back(event);
    }
    // Keeps a long test from hoarding events: at 4097 the oldest 2048 go and 2049 stay, so a very
    // old event may no longer be found.
    if (fQueue.size() > 4096)
        fQueue.erase(fQueue.begin(), fQueue.begin() + 2048);
}

// The condition is tested before the clock, so it gets at least one look even with a timeout of 0,
// and one more after the last sleep.
bool XProbe::WaitFor(const std::function<bool()>& ready, bigtime_t timeout)
{
    bigtime_t deadline = system_time() + timeout;
    while (!ready()) {
        if (system_time() >= deadline)
            return false;
        // Server state has no event of its own for everything (pixels, say): look again every few ms.
        Pump(5'000);
    }
    return true;
}

bool XProbe::WaitForEvent(XEvent* event, const std::function<bool(const XEvent&)>& wanted, bigtime_t timeout)
{
    return NextEvent(event, system_time() + timeout, wanted);
}

// Searches from the oldest event, so one that came before the call counts too. The deadline is
// absolute, which lets ReadSelection spend a single allowance over several waits.
bool XProbe::NextEvent(XEvent* event, bigtime_t deadline, const std::function<bool(const XEvent&)>& wanted)
{
    for (;;) {
        for (auto it = fQueue.begin(); it != fQueue.end(); ++it) {
            if (wanted(*it)) {
                *event = *it;
                fQueue.erase(it);
                return true;
            }
        }
        bigtime_t now = system_time();
        if (now >= deadline)
            return false;
        // With 120 ms left and nothing arriving, this sleeps about 50, 50 and 20 ms.
        Pump(std::min<bigtime_t>(deadline - now, 50'000));
    }
}

Window XProbe::FindWindow(const std::string& title)
{
    return FindBelow(DefaultRootWindow(fDisplay), title, 4);
}

// Depth first: a window manager puts a client a level or two below its frame.
Window XProbe::FindBelow(Window parent, const std::string& title, int depth)
{
    Window root;
    Window up;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = None;
    // A window may vanish between being listed and being queried; the query then fails,
    // ProbeErrors swallows the error and the search goes on with the next sibling.
    if (depth == 0 || !XQueryTree(fDisplay, parent, &root, &up, &children, &count))
        return None;
    for (unsigned int i = 0; i < count && found == None; i++) {
        // A matching title on an unmapped window does not end the search; its children are still
        // looked through.
        if (Property(children[i], Intern("_NET_WM_NAME")) == title && IsShown(children[i]))
            found = children[i];
        else
            found = FindBelow(children[i], title, depth - 1);
    }
    if (children)
        XFree(children);
    return found;
}

Window XProbe::WaitForWindow(const std::string& title, bigtime_t timeout)
{
    Window window = None;
    WaitFor([&] { return (window = FindWindow(title)) != None; }, timeout);
    return window;
}

bool XProbe::IsShown(Window window)
{
    XWindowAttributes attributes;
    // IsViewable needs every ancestor mapped as well, so a client inside an unmapped frame does
    // not count as shown.
    return XGetWindowAttributes(fDisplay, window, &attributes) && attributes.map_state == IsViewable;
}

bool XProbe::Exists(Window window)
{
    XWindowAttributes attributes;
    XSync(fDisplay, False);
    return XGetWindowAttributes(fDisplay, window, &attributes) != 0;
}

// Returns the bytes of a format 8 property and an empty string for any other format. `type` tells
// the cases apart: it is None when the property is absent or the read failed.
std::string XProbe::Property(Window window, Atom property, Atom* type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string result;
    // The length is in four-byte units, large enough to take the whole value in one read; False
    // leaves the property in place.
    if (XGetWindowProperty(fDisplay, window, property, 0, LONG_MAX / 4, False, AnyPropertyType, &actualType,
            &format, &items, &after, &data)
            == Success
        && data != nullptr) {
        if (format == 8)
            result.assign(reinterpret_cast<char*>(data), items);
        XFree(data);
    }
    if (type)
        *type = actualType;
    return result;
}

std::vector<long> XProbe::Property32(Window window, Atom property, Atom* type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<long> result;
    if (XGetWindowProperty(fDisplay, window, property, 0, LONG_MAX / 4, False, AnyPropertyType, &actualType,
            &format, &items, &after, &data)
            == Success
        && data != nullptr) {
        if (format == 32) {
            // Xlib hands out format 32 items as C longs, 8 bytes each where long is 64 bits, so
            // they must not be read as 32-bit integers.
            const long* values = reinterpret_cast<const long*>(data);
            result.assign(values, values + items);
        }
        XFree(data);
    }
    if (type)
        *type = actualType;
    return result;
}

uint32 XProbe::Pixel(Window window, int x, int y)
{
    XImage* image = XGetImage(fDisplay, window, x, y, 1, 1, AllPlanes, ZPixmap);
    // No colour can equal this failure value, since real pixels are masked to 24 bits: white is
    // 0xFFFFFF.
    if (image == nullptr)
        return 0xFFFFFFFF;
    uint32 pixel = uint32(XGetPixel(image, 0, 0) & 0xFFFFFF);
    XDestroyImage(image);
    return pixel;
}

// Asks the selection's owner for a conversion and collects the answer, whole or in INCR chunks. On
// a timeout between chunks it returns false and `data` keeps what had arrived.
bool XProbe::ReadSelection(Atom selection, Atom target, std::string* data, Atom* type, bigtime_t timeout)
{
    bigtime_t deadline = system_time() + timeout;
    // A fresh requestor for each read, so a late answer to an earlier one cannot be taken for this
    // one's.
    Window window = XCreateSimpleWindow(fDisplay, DefaultRootWindow(fDisplay), 0, 0, 1, 1, 0, 0, 0);
    // Selected before the request goes out, or the notices that announce INCR chunks could be
    // missed.
    XSelectInput(fDisplay, window, PropertyChangeMask);
    Atom property = Intern("XPROBE_PASTE");
    XConvertSelection(fDisplay, selection, target, property, window, CurrentTime);
    data->clear();

    XEvent event;
    bool ok = NextEvent(&event, deadline,
        [&](const XEvent& e) { return e.type == SelectionNotify && e.xselection.requestor == window; });
    if (!ok)
        fprintf(stderr, "XProbe: no answer to the conversion request\n");
    // A property of None is a refusal: the selection has no owner, or the owner cannot convert to
    // this target.
    ok = ok && event.xselection.property != None;
    Atom actualType = None;
    if (ok) {
        // Reading with delete tells an INCR sender to go on.
        std::vector<long> incr = Property32(window, property, &actualType);
        if (actualType == Intern("INCR")) {
            XDeleteProperty(fDisplay, window, property);
            for (;;) {
                ok = NextEvent(&event, deadline, [&](const XEvent& e) {
                    return e.type == PropertyNotify && e.xproperty.window == window
                        && e.xproperty.atom == property && e.xproperty.state == PropertyNewValue;
                });
                if (!ok) {
                    fprintf(stderr, "XProbe: no further chunk after %zu bytes\n", data->size());
                    break;
                }
                Atom chunkType = None;
                std::string chunk = Property(window, property, &chunkType);
                // If the first chunk is already there when that old notice is handled, it is read
                // now, and its own notice later finds nothing and is skipped here.
                if (chunkType == None)
                    continue; // the notice of the INCR property itself, already read
                // Each delete asks the owner for the next chunk. Chunks "ab", "cd" and an empty
                // one give "abcd"; the empty one is deleted too before the loop ends.
                XDeleteProperty(fDisplay, window, property);
                actualType = chunkType;
                if (chunk.empty())
                    break;
                *data += chunk;
            }
        } else {
            *data = Property(window, property, &actualType);
        }
    }
    if (type)
        *type = actualType;
    XDestroyWindow(fDisplay, window);
    XSync(fDisplay, False);
    return ok;
}

void XProbe::SendDeleteWindow(Window window)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = Intern("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(Intern("WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty mask the server delivers to the client that created the window, whatever
    // events it has selected.
    XSendEvent(fDisplay, window, False, NoEventMask, &event);
    XFlush(fDisplay);
}

namespace {

// The keys that hold the modifiers of `state` down, in the server's keyboard map.
std::vector<KeyCode> ModifierKeys(Display* display, unsigned int state)
{
    const struct {
        unsigned int mask;
        KeySym key;
    } modifiers[] = { { ShiftMask, XK_Shift_L }, { ControlMask, XK_Control_L }, { Mod1Mask, XK_Alt_L } };
    std::vector<KeyCode> keys;
    for (const auto& modifier : modifiers) {
        if ((state & modifier.mask) != 0)
            keys.push_back(XKeysymToKeycode(display, modifier.key));
    }
    return keys;
}

// The server's own input, as a person's keyboard would make it (XTEST), with `state`'s modifiers held
// around `action`. A state with NumLock's modifier (Mod2 in the usual map) turns NumLock on for it.
template <typename Action> void WithModifiers(Display* display, unsigned int state, Action action)
{
    std::vector<KeyCode> held = ModifierKeys(display, state);
    KeyCode numLock = (state & Mod2Mask) != 0 ? XKeysymToKeycode(display, XK_Num_Lock) : 0;
    // A press and release turns NumLock over rather than on, so it is expected to be off
    // beforehand; the second call puts it back.
    auto toggle = [&] {
        if (numLock == 0)
            return;
        XTestFakeKeyEvent(display, numLock, True, 0);
        XTestFakeKeyEvent(display, numLock, False, 0);
    };
    toggle();
    for (KeyCode key : held)
        XTestFakeKeyEvent(display, key, True, 0);
    action();
    for (auto key = held.rbegin(); key != held.rend(); ++key)
        XTestFakeKeyEvent(display, *key, False, 0);
    toggle();
    XFlush(display);
}

} // namespace

void XProbe::SendButton(Window window, unsigned int button, int x, int y, unsigned int state, bool press)
{
    bool wheel = button >= 4 && button <= 7;
    if (wheel && !press)
        return; // a wheel's turn is a press and a release at once
    // XTEST buttons act wherever the pointer is, so it is moved first; x and y count from the
    // window's own corner.
    XWarpPointer(fDisplay, None, window, 0, 0, 0, 0, x, y);
    WithModifiers(fDisplay, state, [&] {
        XTestFakeButtonEvent(fDisplay, button, press ? True : False, 0);
        if (wheel)
            XTestFakeButtonEvent(fDisplay, button, False, 0);
    });
}

void XProbe::SendKey(Window window, unsigned long keysym, unsigned int state)
{
    // Keys go where the keyboard is: given to the window first, as a person's click or a window manager
    // would.
    Window focus = None;
    int revertTo = 0;
    XGetInputFocus(fDisplay, &focus, &revertTo);
    // The focus is left on the window afterwards, so further keys to it skip this step.
    if (focus != window) {
        XSetInputFocus(fDisplay, window, RevertToParent, CurrentTime);
        XSync(fDisplay, False);
    }
    KeyCode key = XKeysymToKeycode(fDisplay, KeySym(keysym));
    WithModifiers(fDisplay, state, [&] {
        XTestFakeKeyEvent(fDisplay, key, True, 0);
        XTestFakeKeyEvent(fDisplay, key, False, 0);
    });
}

// Only builds the event, with position left at 0,0; SendSynthetic sends it.
XEvent XProbe::Configure(Window window, int width, int height)
{
    XEvent event = {};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.event = window;
    event.xconfigure.window = window;
    event.xconfigure.width = width;
    event.xconfigure.height = height;
    return event;
}

void XProbe::SendSynthetic(XEvent event, long mask)
{
    // For a ConfigureNotify, xany.window is the same field as xconfigure.event, so that one names
    // the destination. The receiver sees send_event set.
    XSendEvent(fDisplay, event.xany.window, False, mask, &event);
    XFlush(fDisplay);
}

} // namespace xprobe
