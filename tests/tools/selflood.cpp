// A client that floods a window's selections, as a broken or hostile program might, for the end-to-end
// scripts.
//
//   selflood targets SELECTION SECONDS  asks SELECTION's owner for its TARGETS over and over for SECONDS, as
//       fast as the server takes the requests, never waiting for an answer; what comes back is read and
//       dropped. Prints "flooding" once the first answer has come, and "asked=N answered=M" once the
//       SECONDS are over; then stays, reading what still comes, until killed. (Were it to go, the answers
//       the owner still owes it would go to whichever client next has its window's id.)
//   selflood read SELECTION COUNT       COUNT readers paste SELECTION as UTF8_STRING at once, each on a
//       window of its own, following INCR to the end. Prints what each got, one a line: its byte count, or
//       "refused". Exits 1 when a reader got nothing within two minutes.
//
// SELECTION is PRIMARY or CLIPBOARD.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

double Now()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The display going away (the script that started it ends) is no error of the flooder's.
int Gone(Display*)
{
    _exit(0);
}

Display* Open()
{
    XSetIOErrorHandler(Gone);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        fprintf(stderr, "selflood: cannot open display \"%s\"\n", getenv("DISPLAY") ? getenv("DISPLAY") : "");
        exit(2);
    }
    return display;
}

Window MakeWindow(Display* display)
{
    return XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
}

// Sleeps until the connection has something to read, or `seconds` have passed.
void Await(Display* display, double seconds)
{
    pollfd fd = { ConnectionNumber(display), POLLIN, 0 };
    poll(&fd, 1, int(seconds * 1000) + 1);
}

int Targets(Atom selection, double seconds)
{
    Display* display = Open();
    Window window = MakeWindow(display);
    Atom targets = XInternAtom(display, "TARGETS", False);
    Atom property = XInternAtom(display, "SELFLOOD", False);
    long asked = 0;
    long answered = 0;
    double end = Now() + seconds;
    while (Now() < end) {
        for (int i = 0; i < 256; i++)
            XConvertSelection(display, selection, targets, property, window, CurrentTime);
        asked += 256;
        XFlush(display);
        while (XEventsQueued(display, QueuedAfterReading) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != SelectionNotify || event.xselection.property == None)
                continue;
            if (answered++ == 0) {
                printf("flooding\n");
                fflush(stdout);
            }
        }
    }
    printf("asked=%ld answered=%ld\n", asked, answered);
    fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
    }
}

struct Reader {
    Window window = None;
    bool inPieces = false;
    bool done = false;
    bool refused = false;
    long bytes = 0;
};

// Takes what the reader's property holds and deletes it; the number of bytes, -1 when there was none.
long Take(Display* display, Window window, Atom property, Atom* type)
{
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1 << 20, True, AnyPropertyType, type, &format,
            &count, &after, &data)
            != Success
        || *type == None)
        return -1;
    if (data != nullptr)
        XFree(data);
    return long(count) * (format / 8);
}

void HandleAnswer(Display* display, Reader& reader, const XSelectionEvent& answer, Atom incr)
{
    if (answer.property == None) {
        reader.refused = reader.done = true;
        return;
    }
    Atom type = None;
    long bytes = Take(display, reader.window, answer.property, &type);
    if (type == incr) {
        reader.inPieces = true;
        return;
    }
    reader.bytes = bytes < 0 ? 0 : bytes;
    reader.done = true;
}

void HandlePiece(Display* display, Reader& reader, Atom property)
{
    Atom type = None;
    long bytes = Take(display, reader.window, property, &type);
    if (bytes < 0)
        return; // the notification of our own delete's value, or one already taken
    reader.bytes += bytes;
    reader.done = bytes == 0;
}

int Read(Atom selection, int count)
{
    Display* display = Open();
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom incr = XInternAtom(display, "INCR", False);
    Atom property = XInternAtom(display, "SELFLOOD", False);
    std::vector<Reader> readers(static_cast<size_t>(count));
    for (Reader& reader : readers) {
        reader.window = MakeWindow(display);
        XSelectInput(display, reader.window, PropertyChangeMask);
        XConvertSelection(display, selection, utf8, property, reader.window, CurrentTime);
    }
    XFlush(display);
    auto find = [&](Window window) -> Reader* {
        for (Reader& reader : readers)
            if (reader.window == window)
                return &reader;
        return nullptr;
    };
    int left = count;
    double end = Now() + 120;
    while (left > 0 && Now() < end) {
        if (XPending(display) == 0) {
            Await(display, end - Now());
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        Reader* reader = find(event.xany.window);
        if (reader == nullptr || reader->done)
            continue;
        if (event.type == SelectionNotify)
            HandleAnswer(display, *reader, event.xselection, incr);
        else if (event.type == PropertyNotify && event.xproperty.state == PropertyNewValue
            && reader->inPieces)
            HandlePiece(display, *reader, event.xproperty.atom);
        if (reader->done)
            left--;
    }
    for (const Reader& reader : readers) {
        if (reader.refused)
            printf("refused\n");
        else
            printf("%ld\n", reader.bytes);
    }
    XCloseDisplay(display);
    return left == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::string command = argc > 1 ? argv[1] : "";
    std::string name = argc > 2 ? argv[2] : "";
    if ((command == "targets" || command == "read") && argc == 4
        && (name == "PRIMARY" || name == "CLIPBOARD")) {
        Display* display = Open();
        Atom selection = XInternAtom(display, name.c_str(), False);
        XCloseDisplay(display);
        if (command == "targets")
            return Targets(selection, atof(argv[3]));
        return Read(selection, atoi(argv[3]));
    }
    fprintf(stderr, "usage: selflood targets PRIMARY|CLIPBOARD SECONDS | read PRIMARY|CLIPBOARD COUNT\n");
    return 2;
}
