// A small clipboard manager, as the end-to-end scripts need one: it owns CLIPBOARD_MANAGER and, asked to
// SAVE_TARGETS by a client that is going away, reads CLIPBOARD from it as UTF8_STRING, takes CLIPBOARD over
// and serves that text from then on. It prints "ready" once it owns the manager selection.
//
//   clipkeeper          keep what is handed over
//   clipkeeper --mute   own the manager selection and answer nothing, as a manager that hangs would
//   clipkeeper --flood  asked to SAVE_TARGETS, never answer, and ask for CLIPBOARD's TARGETS over and over,
//                       as fast as the server takes the requests, as a manager gone wrong might
//
// Runs until killed. Text larger than one property (INCR) is not taken: the tests copy a line or two.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

Display* gDisplay;
Window gWindow;
Atom gClipboard, gManager, gSaveTargets, gTargets, gUtf8, gKept;
std::string gText;
bool gHolding = false;

void Reply(const XSelectionRequestEvent& request, Atom property)
{
    XSelectionEvent reply = {};
    reply.type = SelectionNotify;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.property = property;
    reply.time = request.time;
    XSendEvent(gDisplay, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(gDisplay);
}

// Reads CLIPBOARD from its owner, waiting for the answer; false when it gives none as UTF8_STRING.
bool ReadClipboard(Time time)
{
    XConvertSelection(gDisplay, gClipboard, gUtf8, gKept, gWindow, time);
    XEvent event;
    for (;;) {
        XNextEvent(gDisplay, &event);
        if (event.type == SelectionNotify && event.xselection.selection == gClipboard)
            break;
    }
    if (event.xselection.property == None)
        return false;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    XGetWindowProperty(
        gDisplay, gWindow, gKept, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &after, &data);
    bool ok = data != nullptr && type == gUtf8 && format == 8;
    if (ok)
        gText.assign(reinterpret_cast<char*>(data), count);
    if (data)
        XFree(data);
    return ok;
}

void Save(const XSelectionRequestEvent& request)
{
    if (!ReadClipboard(request.time)) {
        Reply(request, None);
        return;
    }
    XSetSelectionOwner(gDisplay, gClipboard, gWindow, CurrentTime);
    gHolding = XGetSelectionOwner(gDisplay, gClipboard) == gWindow;
    // A side-effect target's answer: an empty property of type NULL.
    XChangeProperty(gDisplay, request.requestor, request.property, XInternAtom(gDisplay, "NULL", False), 8,
        PropModeReplace, nullptr, 0);
    Reply(request, request.property);
}

void Serve(const XSelectionRequestEvent& request)
{
    if (request.target == gTargets) {
        Atom targets[] = { gTargets, gUtf8, XA_STRING };
        XChangeProperty(gDisplay, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
            reinterpret_cast<unsigned char*>(targets), 3);
    } else if (request.target == gUtf8 || request.target == XA_STRING) {
        XChangeProperty(gDisplay, request.requestor, request.property, request.target, 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(gText.data()), int(gText.size()));
    } else {
        Reply(request, None);
        return;
    }
    Reply(request, request.property);
}

// Never returns: the requests go out in batches, and what comes back is read and dropped.
void Flood(const XSelectionRequestEvent& request)
{
    for (;;) {
        for (int i = 0; i < 256; i++)
            XConvertSelection(gDisplay, gClipboard, gTargets, gKept, gWindow, request.time);
        XFlush(gDisplay);
        while (XEventsQueued(gDisplay, QueuedAfterReading) > 0) {
            XEvent event;
            XNextEvent(gDisplay, &event);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    bool mute = argc > 1 && strcmp(argv[1], "--mute") == 0;
    bool flood = argc > 1 && strcmp(argv[1], "--flood") == 0;
    gDisplay = XOpenDisplay(nullptr);
    if (gDisplay == nullptr) {
        fprintf(
            stderr, "clipkeeper: cannot open display \"%s\"\n", getenv("DISPLAY") ? getenv("DISPLAY") : "");
        return 2;
    }
    gWindow = XCreateSimpleWindow(gDisplay, DefaultRootWindow(gDisplay), 0, 0, 1, 1, 0, 0, 0);
    gClipboard = XInternAtom(gDisplay, "CLIPBOARD", False);
    gManager = XInternAtom(gDisplay, "CLIPBOARD_MANAGER", False);
    gSaveTargets = XInternAtom(gDisplay, "SAVE_TARGETS", False);
    gTargets = XInternAtom(gDisplay, "TARGETS", False);
    gUtf8 = XInternAtom(gDisplay, "UTF8_STRING", False);
    gKept = XInternAtom(gDisplay, "CLIPKEEPER_TEXT", False);
    XSetSelectionOwner(gDisplay, gManager, gWindow, CurrentTime);
    if (XGetSelectionOwner(gDisplay, gManager) != gWindow) {
        fprintf(stderr, "clipkeeper: another clipboard manager runs\n");
        return 1;
    }
    printf("ready\n");
    fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(gDisplay, &event);
        if (event.type == SelectionClear && event.xselectionclear.selection == gClipboard)
            gHolding = false;
        if (event.type != SelectionRequest || mute)
            continue;
        const XSelectionRequestEvent& request = event.xselectionrequest;
        if (request.selection == gManager && request.target == gSaveTargets && flood)
            Flood(request);
        else if (request.selection == gManager && request.target == gSaveTargets)
            Save(request);
        else if (request.selection == gClipboard && gHolding)
            Serve(request);
        else
            Reply(request, None);
    }
}
