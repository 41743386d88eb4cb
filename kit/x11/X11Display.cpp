// The display as a whole: whether it can be used, and asking for a window's activation.

#include "X11Display.h"

#include "X11Connection.h"

#include <WindowBackend.h>

namespace kit::x11 {

void ActivateWindow(Display* display, Window window, Atom netActiveWindow, Time time)
{
    XMapRaised(display, window);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = netActiveWindow;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1; // an application's request
    event.xclient.data.l[1] = long(time);
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
        &event);
}

} // namespace kit::x11

bool kit::CheckDisplay(std::string* error)
{
    Display* display = x11::OpenConnection(error);
    if (!display)
        return false;
    XCloseDisplay(display);
    return true;
}
