// The window's X events: input and window changes become messages for the host; exposes, selection
// traffic and the window manager's pings are answered here.

#include "X11Window.h"

#include "X11Input.h"

#include <AppDefs.h>
#include <Message.h>

namespace kit::x11 {

void X11Window::ProcessEvents()
{
    // Dropping a transfer makes requests and round trips of its own, which may read events: done first,
    // so that the loop below handles them.
    fSelections->DropStalled(system_time());
    // XPending sends what is buffered, reads what the descriptor has and counts what Xlib already holds;
    // the thread may sleep on the descriptor only once it has said 0 and nothing has touched the
    // connection since. Even XFlush reads: an event that arrived meanwhile would wait in Xlib's queue,
    // the descriptor quiet, until something else woke the thread.
    while (XPending(fDisplay) > 0) {
        XEvent event;
        XNextEvent(fDisplay, &event);
        if (!fInput->Filter(event))
            HandleEvent(event);
    }
}

void X11Window::HandleEvent(XEvent& event)
{
    if (fSelections->HandleEvent(event) || fPaste->HandleEvent(event))
        return;
    if (event.xany.window != fWindow && event.type != MappingNotify)
        return;
    BMessage message;
    switch (event.type) {
    case Expose:
        CopyToWindow(event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height);
        break;
    case ConfigureNotify:
        HandleConfigure(event.xconfigure);
        break;
    case ClientMessage:
        HandleClientMessage(event.xclient);
        break;
    case KeyPress:
        fLastEventTime = event.xkey.time;
        if (KeyMessage(&event.xkey, fInput.get(), &message))
            fHost->PostEvent(message);
        break;
    case ButtonPress:
    case ButtonRelease:
        fLastEventTime = event.xbutton.time;
        FocusOnClick(event.xbutton);
        if (ButtonMessage(event.xbutton, fScale, &message))
            fHost->PostEvent(message);
        break;
    case MotionNotify:
        HandleMotion(event);
        break;
    case FocusIn:
    case FocusOut:
        fInput->FocusChanged(event.type == FocusIn);
        break;
    case MappingNotify:
        XRefreshKeyboardMapping(&event.xmapping);
        break;
    case DestroyNotify:
        // Another client destroyed the window (xdotool windowclose does): as good as a close.
        fGone = true;
        fHost->PostEvent(BMessage(B_QUIT_REQUESTED));
        break;
    default:
        break;
    }
}

void X11Window::HandleMotion(XEvent& event)
{
    // Only the latest of a run of motions matters; dragging must not fall behind the pointer.
    while (XPending(fDisplay) > 0) {
        XEvent next;
        XPeekEvent(fDisplay, &next);
        if (next.type != MotionNotify || next.xmotion.window != fWindow)
            break;
        XNextEvent(fDisplay, &event);
    }
    fLastEventTime = event.xmotion.time;
    fHost->PostEvent(MotionMessage(event.xmotion, fScale));
}

void X11Window::HandleConfigure(const XConfigureEvent& event)
{
    int left = event.x;
    int top = event.y;
    if (!event.send_event) {
        // A real ConfigureNotify is relative to the parent, which is a window manager's frame once
        // reparented; only the synthetic ones a window manager sends carry root coordinates.
        Window child;
        XTranslateCoordinates(fDisplay, fWindow, fRoot, 0, 0, &left, &top, &child);
    }
    if (left != fLeft || top != fTop) {
        fLeft = left;
        fTop = top;
        BMessage moved(kit::kMsgWindowMoved);
        moved.AddInt64("when", system_time());
        moved.AddPoint("where", fScale.ToLogical(left, top));
        fHost->PostEvent(moved);
    }
    if (event.width != fWidth || event.height != fHeight) {
        MakeBuffer(event.width, event.height);
        BMessage resized(B_WINDOW_RESIZED);
        resized.AddInt64("when", system_time());
        resized.AddFloat("width", fScale.ToLogical(event.width - 1));
        resized.AddFloat("height", fScale.ToLogical(event.height - 1));
        fHost->PostEvent(resized);
    }
}

void X11Window::HandleClientMessage(const XClientMessageEvent& event)
{
    if (event.message_type != fAtoms.wmProtocols || event.format != 32)
        return;
    Atom protocol = Atom(event.data.l[0]);
    if (protocol == fAtoms.wmDeleteWindow) {
        fHost->PostEvent(BMessage(B_QUIT_REQUESTED));
    } else if (protocol == fAtoms.netWmPing) {
        // Answering shows the window manager that the program is alive.
        XEvent reply;
        reply.xclient = event;
        reply.xclient.window = fRoot;
        XSendEvent(fDisplay, fRoot, False, SubstructureRedirectMask | SubstructureNotifyMask, &reply);
    }
}

} // namespace kit::x11
