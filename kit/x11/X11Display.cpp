// The application's own connection: it checks that the display can be used and finds a running
// single-launch instance by the selection its window owns.

#include "X11Atoms.h"
#include "X11Connection.h"

#include <WindowBackend.h>

#include <X11/Xlib.h>

namespace kit::x11 {

namespace {

class X11Display : public kit::DisplayBackend {
public:
    explicit X11Display(Display* display)
        : fDisplay(display)
    {
    }
    ~X11Display() override { XCloseDisplay(fDisplay); }
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    bool ActivateRunning(const std::string& signature) override;

private:
    Display* fDisplay;
};

bool X11Display::ActivateRunning(const std::string& signature)
{
    Atom launch = XInternAtom(fDisplay, LaunchSelectionName(signature).c_str(), False);
    Window owner = XGetSelectionOwner(fDisplay, launch);
    if (owner == None)
        return false;
    ErrorTrap trap(fDisplay);
    XMapRaised(fDisplay, owner);
    // Without a window manager the raise is enough; with one, it decides, and this asks it to.
    Window root = DefaultRootWindow(fDisplay);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = owner;
    event.xclient.message_type = XInternAtom(fDisplay, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1; // an application's request
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(fDisplay, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // An owner that vanished meanwhile was the end of the other instance: this one goes ahead.
    return !trap.Failed();
}

} // namespace

} // namespace kit::x11

std::unique_ptr<kit::DisplayBackend> kit::OpenDisplay(std::string* error)
{
    Display* display = x11::OpenConnection(error);
    if (!display)
        return nullptr;
    return std::make_unique<x11::X11Display>(display);
}
