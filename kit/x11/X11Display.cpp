// The display as a whole: whether it can be used, whether a window manager activates windows, and asking
// for a window's activation.

#include "X11Display.h"

#include "X11Connection.h"

#include <WindowBackend.h>

#include <X11/Xatom.h>

#include <mutex>
#include <vector>

namespace kit::x11 {

namespace {

// The longs of a format 32 property of `type`, empty when it is missing, of another type, or `window` is
// gone (the caller traps the error).
std::vector<long> Longs(Display* display, Window window, Atom property, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<long> longs;
    if (XGetWindowProperty(
            display, window, property, 0, 4096, False, type, &actualType, &format, &count, &after, &data)
        != Success)
        return longs;
    if (actualType == type && format == 32 && data != nullptr) {
        const long* items = reinterpret_cast<const long*>(data);
        longs.assign(items, items + count);
    }
    if (data != nullptr)
        XFree(data);
    return longs;
}

Window CheckWindow(Display* display, Window window, const Atoms& atoms)
{
    std::vector<long> check = Longs(display, window, atoms.netSupportingWmCheck, XA_WINDOW);
    return check.empty() ? None : Window(check[0]);
}

} // namespace

bool ManagerActivates(Display* display, const Atoms& atoms)
{
    Window root = DefaultRootWindow(display);
    Window check = CheckWindow(display, root, atoms);
    if (check == None)
        return false;
    {
        ErrorTrap trap(display);
        if (CheckWindow(display, check, atoms) != check || trap.Failed())
            return false;
    }
    for (long atom : Longs(display, root, atoms.netSupported, XA_ATOM)) {
        if (Atom(atom) == atoms.netActiveWindow)
            return true;
    }
    return false;
}

void ActivateWindow(Display* display, Window window, const Atoms& atoms, Time time)
{
    XMapRaised(display, window);
    // The time is for a manager to weigh. The server ignores a focus request older than the focus's last
    // change, which another window of the program may have made since this one's last input.
    if (!ManagerActivates(display, atoms)) {
        TakeFocus(display, window, CurrentTime);
        return;
    }
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atoms.netActiveWindow;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1; // an application's request
    event.xclient.data.l[1] = long(time);
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
        &event);
}

// The focus can only go to a viewable window: with no manager a window is viewable as soon as the server
// has mapped it, but one that a manager of another kind holds back would make the request fail, and so
// would one unmapped between the question and the request.
void TakeFocus(Display* display, Window window, Time time)
{
    ErrorTrap trap(display);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return;
    XSetInputFocus(display, window, RevertToParent, time);
}

} // namespace kit::x11

// The connection stays open, idle, for the process's life (the latest, if asked again). A server with no
// other client (xinit starting this program alone, a bare Xvfb) resets when its last client leaves, and
// refuses connections while it does: closing it would race the window's own connection against that reset.
bool kit::CheckDisplay(std::string* error)
{
    static std::mutex lock;
    static Display* kept = nullptr;
    Display* display = x11::OpenConnection(error);
    if (display == nullptr)
        return false;
    std::lock_guard guard(lock);
    if (kept != nullptr)
        XCloseDisplay(kept);
    kept = display;
    return true;
}
