// The window's X events: input and window changes become messages for the host; exposes, selection
// traffic and the window manager's pings are answered here.

#include "X11Window.h"

#include "X11Connection.h"
#include "X11Input.h"

#include <AppDefs.h>
#include <Message.h>

#include <algorithm>

namespace kit::x11 {

namespace {

// Each connection's part of a pass takes this long at most, so that another client's flood (of selection
// requests, of readers asking for chunk after chunk) leaves the window's messages and paints their turn;
// the rest waits for the next pass, which comes at once (HasEventsLeft).
const bigtime_t kPassBudget = 4'000;

} // namespace

void X11Window::ProcessEvents()
{
    // The selections' round trips go over this window's connection and may read its events: they come
    // first, so that the loop after them handles those.
    bool selectionsLeft = fSelections != nullptr && fSelections->ProcessEvents(kPassBudget);
    bool windowLeft = ProcessWindowEvents(kPassBudget);
    SettlePass();
    // Asking the server the window's place may have read more events into Xlib's queue.
    fEventsLeft = windowLeft || selectionsLeft || XEventsQueued(fDisplay, QueuedAlready) > 0;
}

namespace {

// What another client sent (XSendEvent) in the guise of a person's input: a key or a button it could make
// the window act on, as xterm, by default, does not. The server's own events, XTEST's included, and those an
// input method hands back through Xlib are never marked so.
bool IsSentInput(const XEvent& event)
{
    switch (event.type) {
    case KeyPress:
    case KeyRelease:
    case ButtonPress:
    case ButtonRelease:
        return event.xany.send_event;
    default:
        return false;
    }
}

} // namespace

// True when some were left for another pass.
bool X11Window::ProcessWindowEvents(bigtime_t budget)
{
    // XPending sends what is buffered, reads what the descriptor has and counts what Xlib already holds;
    // the thread may sleep on the descriptor only once it has said 0 and nothing has touched the
    // connection since. Even XFlush reads: an event that arrived meanwhile would wait in Xlib's queue,
    // the descriptor quiet, until something else woke the thread.
    const int kEventsPerClockReading = 8;
    bigtime_t start = system_time();
    for (int handled = 1; HasEvent(fDisplay); handled++) {
        if (handled % kEventsPerClockReading == 0 && system_time() - start >= budget) {
            XFlush(fDisplay);
            return true;
        }
        XEvent event;
        XNextEvent(fDisplay, &event);
        if (IsSentInput(event))
            continue;
        if (!fInput->Filter(event))
            HandleEvent(event);
    }
    return false;
}

void X11Window::HandleEvent(XEvent& event)
{
    // The window itself owns only the launch selection, whose owner is all there is to know of it:
    // requests for it go unanswered, and cost nothing but their reading however many come. PRIMARY and
    // CLIPBOARD are the selections' window's.
    if (fPaste->HandleEvent(event) || event.type == SelectionRequest)
        return;
    if (event.xany.window != fWindow && event.type != MappingNotify)
        return;
    BMessage message;
    switch (event.type) {
    case Expose:
        HandleExpose(event.xexpose);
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
        if (fDirect)
            fTarget->SetDrawable(None);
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

void X11Window::HandleExpose(const XExposeEvent& event)
{
    if (!fDirect) {
        CopyToWindow(event.x, event.y, event.width, event.height);
        return;
    }
    XRectangle area
        = { short(event.x), short(event.y), (unsigned short)event.width, (unsigned short)event.height };
    if (fHasExposed) {
        int right = std::max(fExposed.x + fExposed.width, area.x + area.width);
        int bottom = std::max(fExposed.y + fExposed.height, area.y + area.height);
        area.x = std::min(fExposed.x, area.x);
        area.y = std::min(fExposed.y, area.y);
        area.width = (unsigned short)(right - area.x);
        area.height = (unsigned short)(bottom - area.y);
    }
    fExposed = area;
    fHasExposed = true;
}

// A real ConfigureNotify carries the size the server gave the window. Its place is relative to the parent,
// which is a window manager's frame once reparented, and a manager that moves the frame sends a synthetic
// one instead, with a place any client could have written: either way the place is asked of the server,
// once the pass is over.
void X11Window::HandleConfigure(const XConfigureEvent& event)
{
    fPlaceUnsure = true;
    if (event.send_event)
        return;
    fWidth = event.width;
    fHeight = event.height;
}

void X11Window::SettlePass()
{
    if (fPlaceUnsure && !fGone) {
        fPlaceUnsure = false;
        int left = fLeft;
        int top = fTop;
        Window child;
        ErrorTrap trap(fDisplay); // the window may be gone, its DestroyNotify not yet read
        if (XTranslateCoordinates(fDisplay, fWindow, fRoot, 0, 0, &left, &top, &child)
            && (left != fLeft || top != fTop)) {
            fLeft = left;
            fTop = top;
            BMessage moved(kit::kMsgWindowMoved);
            moved.AddInt64("when", system_time());
            moved.AddPoint("where", fScale.ToLogical(left, top));
            fHost->PostEvent(moved);
        }
    }
    if (fWidth != fHostWidth || fHeight != fHostHeight) {
        fHostWidth = fWidth;
        fHostHeight = fHeight;
        BMessage resized(B_WINDOW_RESIZED);
        resized.AddInt64("when", system_time());
        resized.AddFloat("width", fScale.ToLogical(fWidth - 1));
        resized.AddFloat("height", fScale.ToLogical(fHeight - 1));
        fHost->PostEvent(resized);
    }
    if (fHasExposed) {
        fHasExposed = false;
        BMessage exposed(kit::kMsgWindowExposed);
        exposed.AddPoint("left_top", fScale.ToLogical(fExposed.x, fExposed.y));
        exposed.AddPoint("right_bottom",
            fScale.ToLogical(fExposed.x + fExposed.width - 1, fExposed.y + fExposed.height - 1));
        fHost->PostEvent(exposed);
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
