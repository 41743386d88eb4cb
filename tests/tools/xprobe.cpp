// A small X client that tests use to act on a window as a person or a window manager would.
//
//   xprobe close WID          send WM_DELETE_WINDOW, as a window manager's close button does
//   xprobe cover X Y W H      map a plain window there and keep it until killed (prints its id)
//   xprobe top WID            exit 0 if WID is the top-most mapped child of the root, 1 if not
//   xprobe icon WID           print the sizes held in _NET_WM_ICON, e.g. "128x128 64x64 32x32 16x16"
//   xprobe area WID X Y W H   print a checksum of the pixels of that part of the window, to tell whether
//                             anything in it changed
//   xprobe column WID X Y H   print the colours of that column of pixels, top first, as RRGGBB words
//   xprobe row WID X Y W      the same for a row, left first
//   xprobe box WID COLOUR [X Y W H]
//                             print "X Y W H", the smallest rectangle of the window (or of that part of it)
//                             holding every pixel of COLOUR (RRGGBB, "dark": each component below 0x80, or
//                             "warm": red above blue by 0x30 or more, as a mark of any strength is on the
//                             grey of a scroll bar); exit 1 when there is none
//   xprobe run WID COLOUR LENGTH X Y W H
//                             the same as box, counting only pixels in a row of at least LENGTH of that
//                             colour side by side: a panel or a bar, not the edges of letters
//   xprobe frames WID SECONDS X Y W H
//                             watch that part of the window for SECONDS, reading its pixels every 2 ms,
//                             and print "frames=N longest_gap_ms=G": how often they changed, and the
//                             longest they stayed unchanged (the longest wait for a frame, while lines
//                             keep arriving)

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <time.h>
#include <unistd.h>

static Display* Open()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        fprintf(stderr, "xprobe: cannot open display \"%s\"\n", getenv("DISPLAY") ? getenv("DISPLAY") : "");
        exit(2);
    }
    return display;
}

static int Close(Window window)
{
    Display* display = Open();
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}

static int Cover(int x, int y, int width, int height)
{
    Display* display = Open();
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
    Window window
        = XCreateWindow(display, DefaultRootWindow(display), x, y, unsigned(width), unsigned(height), 0,
            CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, window);
    XSync(display, False);
    printf("%lu\n", window);
    fflush(stdout);
    for (;;)
        pause();
}

static int Top(Window window)
{
    Display* display = Open();
    Window root, parent;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    // Children come bottom to top; the top-most viewable one decides.
    Window top = None;
    for (unsigned i = 0; i < count; i++) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
            top = children[i];
    }
    if (children)
        XFree(children);
    XCloseDisplay(display);
    return top == window ? 0 : 1;
}

static int Icon(Window window)
{
    Display* display = Open();
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 20, False,
        XA_CARDINAL, &type, &format, &count, &after, &data);
    const long* values = reinterpret_cast<const long*>(data);
    std::string sizes;
    for (unsigned long i = 0; i + 1 < count;) {
        long width = values[i], height = values[i + 1];
        if (!sizes.empty())
            sizes += ' ';
        sizes += std::to_string(width);
        sizes += 'x';
        sizes += std::to_string(height);
        i += 2 + unsigned(width * height);
    }
    printf("%s\n", sizes.c_str());
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return 0;
}

// The pixels of part of a window, or exit 1 when it cannot be read (unmapped, outside the window).
static XImage* Grab(Display* display, Window window, int x, int y, int width, int height)
{
    XImage* image = XGetImage(display, window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        fprintf(stderr, "xprobe: cannot read %dx%d+%d+%d of window 0x%lx\n", width, height, x, y, window);
        exit(1);
    }
    return image;
}

static double Now()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Checksums the pixels, FNV-1a over their values.
static uint64_t Hash(XImage* image, int width, int height)
{
    uint64_t hash = 1469598103934665603ull;
    for (int row = 0; row < height; row++) {
        for (int column = 0; column < width; column++) {
            unsigned long pixel = XGetPixel(image, column, row);
            for (int shift = 0; shift < 32; shift += 8) {
                hash ^= (pixel >> shift) & 0xFF;
                hash *= 1099511628211ull;
            }
        }
    }
    return hash;
}

static int Area(Window window, int x, int y, int width, int height)
{
    Display* display = Open();
    XImage* image = Grab(display, window, x, y, width, height);
    uint64_t hash = Hash(image, width, height);
    printf("%016llx\n", static_cast<unsigned long long>(hash));
    XDestroyImage(image);
    XCloseDisplay(display);
    return 0;
}

static int Column(Window window, int x, int y, int height)
{
    Display* display = Open();
    XImage* image = Grab(display, window, x, y, 1, height);
    for (int row = 0; row < height; row++)
        printf("%s%06lx", row == 0 ? "" : " ", XGetPixel(image, 0, row) & 0xFFFFFF);
    printf("\n");
    XDestroyImage(image);
    XCloseDisplay(display);
    return 0;
}

static int Row(Window window, int x, int y, int width)
{
    Display* display = Open();
    XImage* image = Grab(display, window, x, y, width, 1);
    for (int column = 0; column < width; column++)
        printf("%s%06lx", column == 0 ? "" : " ", XGetPixel(image, column, 0) & 0xFFFFFF);
    printf("\n");
    XDestroyImage(image);
    XCloseDisplay(display);
    return 0;
}

static int Box(Window window, const char* colour, int x, int y, int width, int height, int run = 1)
{
    Display* display = Open();
    if (width <= 0 || height <= 0) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes))
            return 1;
        width = attributes.width - x;
        height = attributes.height - y;
    }
    bool dark = strcmp(colour, "dark") == 0;
    bool warm = strcmp(colour, "warm") == 0;
    unsigned long wanted = strtoul(colour, nullptr, 16);
    XImage* image = Grab(display, window, x, y, width, height);
    int left = width, top = height, right = -1, bottom = -1;
    for (int row = 0; row < height; row++) {
        int runStart = 0;
        for (int column = 0; column < width; column++) {
            unsigned long pixel = XGetPixel(image, column, row) & 0xFFFFFF;
            unsigned long red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
            bool hit = dark ? red < 0x80 && green < 0x80 && blue < 0x80
                : warm      ? red >= blue + 0x30
                            : pixel == wanted;
            if (!hit) {
                runStart = column + 1;
                continue;
            }
            if (column + 1 - runStart < run)
                continue;
            left = std::min(left, column + 1 - run == runStart ? runStart : column);
            right = std::max(right, column);
            top = std::min(top, row);
            bottom = std::max(bottom, row);
        }
    }
    XDestroyImage(image);
    XCloseDisplay(display);
    if (right < 0) {
        printf("none\n");
        return 1;
    }
    printf("%d %d %d %d\n", x + left, y + top, right - left + 1, bottom - top + 1);
    return 0;
}

static int Frames(Window window, double seconds, int x, int y, int width, int height)
{
    Display* display = Open();
    double start = Now();
    double end = start + seconds;
    double last = start;
    double longest = 0;
    long frames = 0;
    uint64_t shown = 0;
    for (double now = start; now < end; now = Now()) {
        XImage* image = Grab(display, window, x, y, width, height);
        uint64_t hash = Hash(image, width, height);
        XDestroyImage(image);
        now = Now();
        if (hash != shown) {
            if (frames > 0)
                longest = std::max(longest, now - last);
            shown = hash;
            last = now;
            frames++;
        }
        usleep(2000);
    }
    longest = std::max(longest, end - last);
    printf("frames=%ld longest_gap_ms=%.0f\n", frames, longest * 1000);
    XCloseDisplay(display);
    return 0;
}

int main(int argc, char** argv)
{
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "close" && argc == 3)
        return Close(Window(strtoul(argv[2], nullptr, 0)));
    if (command == "cover" && argc == 6)
        return Cover(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]));
    if (command == "top" && argc == 3)
        return Top(Window(strtoul(argv[2], nullptr, 0)));
    if (command == "icon" && argc == 3)
        return Icon(Window(strtoul(argv[2], nullptr, 0)));
    if (command == "area" && argc == 7)
        return Area(
            Window(strtoul(argv[2], nullptr, 0)), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), atoi(argv[6]));
    if (command == "column" && argc == 6)
        return Column(Window(strtoul(argv[2], nullptr, 0)), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]));
    if (command == "row" && argc == 6)
        return Row(Window(strtoul(argv[2], nullptr, 0)), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]));
    if (command == "box" && (argc == 4 || argc == 8))
        return Box(Window(strtoul(argv[2], nullptr, 0)), argv[3], argc == 8 ? atoi(argv[4]) : 0,
            argc == 8 ? atoi(argv[5]) : 0, argc == 8 ? atoi(argv[6]) : 0, argc == 8 ? atoi(argv[7]) : 0);
    if (command == "run" && argc == 9)
        return Box(Window(strtoul(argv[2], nullptr, 0)), argv[3], atoi(argv[5]), atoi(argv[6]), atoi(argv[7]),
            atoi(argv[8]), atoi(argv[4]));
    if (command == "frames" && argc == 8)
        return Frames(Window(strtoul(argv[2], nullptr, 0)), atof(argv[3]), atoi(argv[4]), atoi(argv[5]),
            atoi(argv[6]), atoi(argv[7]));
    fprintf(stderr,
        "usage: xprobe close WID | cover X Y W H | top WID | icon WID | area WID X Y W H | column WID X Y "
        "H | row WID X Y W | box WID COLOUR [X Y W H] | run WID COLOUR LENGTH X Y W H | frames WID SECONDS X "
        "Y W H\n");
    return 2;
}
