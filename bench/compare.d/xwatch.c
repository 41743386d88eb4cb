// What the benchmark needs to see of a program's window from outside, as X shows it:
//   xwatch launch OUT NAME -- PROGRAM ARGS...  starts PROGRAM and writes to OUT its pid, its window and the
//       milliseconds from exec to the MapNotify of a top-level window titled NAME (no window manager: the
//       root's SubstructureNotify reports it); then waits for the program and appends its exit status and
//       the CLOCK_MONOTONIC time of its exit. Exits with the program's status.
//   xwatch close WID   sends WM_DELETE_WINDOW as a window manager would; prints the time it left.
//   xwatch damage WID PORT RATE SECONDS FIRST_SEQ  sends lines (line.h) to 127.0.0.1:PORT at RATE per second
//       and times each one to the next DamageNotify on the window or any of its subwindows: the moment the
//       window's content changed after the line was sent. Prints p50/p99/max, and how long the window kept
//       changing after the last line (a window that lags behind would keep changing).
//   xwatch frames WID SECONDS  counts the frames the window shows in SECONDS (DamageNotify events at least
//       2 ms apart, one paint making one or a few): run while a flood is sent, it tells whether the window
//       still shows the newest lines often enough. Prints frames per second and the longest gap.
#define _GNU_SOURCE
#include "line.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long NowNs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

static Display* Open(void)
{
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "xwatch: cannot open display %s\n", XDisplayName(NULL));
        exit(2);
    }
    return display;
}

static pid_t gChild;

static void PassOn(int signal)
{
    if (gChild > 0)
        kill(gChild, signal);
}

static int Titled(Display* display, Window window, const char* name)
{
    char* title = NULL;
    int match = XFetchName(display, window, &title) && title && strcmp(title, name) == 0;
    if (title)
        XFree(title);
    return match;
}

// Waits for the named window's MapNotify while watching the child; 0 when the child ended first.
static Window AwaitMap(Display* display, const char* name, pid_t child, int* status)
{
    struct pollfd fd = { ConnectionNumber(display), POLLIN, 0 };
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && Titled(display, event.xmap.window, name))
                return event.xmap.window;
        }
        if (waitpid(child, status, WNOHANG) == child)
            return 0;
        poll(&fd, 1, 5);
    }
}

static int Launch(int argc, char** argv)
{
    if (argc < 6 || strcmp(argv[4], "--") != 0) {
        fprintf(stderr, "usage: xwatch launch OUT NAME -- PROGRAM ARGS...\n");
        return 2;
    }
    FILE* out = fopen(argv[2], "w");
    Display* display = Open();
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    signal(SIGTERM, PassOn);
    signal(SIGINT, PassOn);
    long long start = NowNs();
    gChild = fork();
    if (gChild == 0) {
        close(ConnectionNumber(display));
        execvp(argv[5], argv + 5);
        perror("xwatch: exec");
        _exit(127);
    }
    int status = 0;
    Window window = AwaitMap(display, argv[3], gChild, &status);
    long long mapped = NowNs();
    XCloseDisplay(display);
    if (window) {
        fprintf(out, "pid=%d wid=0x%lx map_ms=%.3f\n", gChild, window, (mapped - start) / 1e6);
        fflush(out);
        while (waitpid(gChild, &status, 0) < 0)
            ;
    }
    long long ended = NowNs();
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    fprintf(out, "exit_status=%d exit_ns=%lld\n", code, ended);
    fclose(out);
    return code;
}

static int Close(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: xwatch close WID\n");
        return 2;
    }
    Display* display = Open();
    Window window = strtoul(argv[2], NULL, 0);
    XEvent event = { 0 };
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    long long sent = NowNs();
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    printf("close_ns=%lld\n", sent);
    XCloseDisplay(display);
    return 0;
}

static void WatchTree(Display* display, Window window)
{
    XDamageCreate(display, window, XDamageReportNonEmpty);
    Window root, parent, *children = NULL;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; i++)
            WatchTree(display, children[i]);
        if (children)
            XFree(children);
    }
}

// Watches the window and its subwindows for damage; returns the extension's first event code.
static int WatchDamage(Display* display, Window window)
{
    int damageEvent, damageError;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        fprintf(stderr, "xwatch: the X server has no DAMAGE extension\n");
        exit(2);
    }
    WatchTree(display, window);
    XSync(display, False);
    return damageEvent;
}

typedef struct {
    long long* at;
    size_t used, capacity;
} Times;

static void Add(Times* times, long long at)
{
    if (times->used == times->capacity) {
        times->capacity = times->capacity ? times->capacity * 2 : 4096;
        times->at = realloc(times->at, times->capacity * sizeof(long long));
    }
    times->at[times->used++] = at;
}

// Takes every pending DamageNotify, noting when it was seen, and re-arms each damage object.
static void Drain(Display* display, int damageEvent, Times* seen)
{
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == damageEvent + XDamageNotify) {
            Add(seen, NowNs());
            XDamageSubtract(display, ((XDamageNotifyEvent*)&event)->damage, None, None);
        }
    }
    XFlush(display);
}

// Runs the X side until the deadline.
static void Watch(Display* display, int damageEvent, Times* seen, long long until)
{
    struct pollfd fd = { ConnectionNumber(display), POLLIN, 0 };
    for (;;) {
        Drain(display, damageEvent, seen);
        long long left = until - NowNs();
        if (left <= 0)
            return;
        struct timespec wait = { left / 1000000000LL, left % 1000000000LL };
        ppoll(&fd, 1, &wait, NULL);
    }
}

static int Compare(const void* a, const void* b)
{
    double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

static double Percentile(const double* sorted, size_t count, double p)
{
    if (count == 0)
        return -1;
    size_t index = (size_t)(p * (count - 1) + 0.5);
    return sorted[index];
}

static int Latency(int argc, char** argv)
{
    if (argc < 7) {
        fprintf(stderr, "usage: xwatch damage WID PORT RATE SECONDS FIRST_SEQ\n");
        return 2;
    }
    Display* display = Open();
    int damageEvent = WatchDamage(display, strtoul(argv[2], NULL, 0));
    double rate = atof(argv[4]), seconds = atof(argv[5]);
    uint64_t seq = strtoull(argv[6], NULL, 10);

    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    struct sockaddr_in to = { .sin_family = AF_INET, .sin_port = htons(atoi(argv[3])) };
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, (struct sockaddr*)&to, sizeof(to));

    Times idle = { 0 }, seen = { 0 }, sent = { 0 };
    Watch(display, damageEvent, &idle, NowNs() + 500000000LL);
    size_t count = (size_t)(rate * seconds);
    long long start = NowNs(), step = (long long)(1e9 / rate);
    char line[kLineBytes];
    for (size_t i = 0; i < count; i++) {
        Watch(display, damageEvent, &seen, start + (long long)i * step);
        FormatLine(line, seq + i);
        Add(&sent, NowNs());
        send(fd, line, sizeof(line), 0);
    }
    // The window should settle within a frame or two; a second of looking is plenty.
    long long last = sent.used ? sent.at[sent.used - 1] : start;
    Watch(display, damageEvent, &seen, last + 1000000000LL);

    double* latency = malloc((count ? count : 1) * sizeof(double));
    size_t matched = 0, next = 0;
    for (size_t i = 0; i < sent.used; i++) {
        while (next < seen.used && seen.at[next] < sent.at[i])
            next++;
        if (next == seen.used)
            break;
        latency[matched++] = (seen.at[next] - sent.at[i]) / 1e6;
    }
    qsort(latency, matched, sizeof(double), Compare);
    double settle = seen.used ? (seen.at[seen.used - 1] - last) / 1e6 : -1;
    printf("sent=%zu matched=%zu p50_ms=%.3f p99_ms=%.3f max_ms=%.3f settle_ms=%.3f damage=%zu "
           "idle_damage=%zu\n",
        sent.used, matched, Percentile(latency, matched, 0.5), Percentile(latency, matched, 0.99),
        matched ? latency[matched - 1] : -1, settle, seen.used, idle.used);
    return 0;
}

static int Frames(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: xwatch frames WID SECONDS\n");
        return 2;
    }
    Display* display = Open();
    int damageEvent = WatchDamage(display, strtoul(argv[2], NULL, 0));
    double seconds = atof(argv[3]);
    Times seen = { 0 };
    long long start = NowNs();
    Watch(display, damageEvent, &seen, start + (long long)(seconds * 1e9));
    size_t frames = 0;
    long long previous = start, longest = 0;
    for (size_t i = 0; i < seen.used; i++) {
        if (frames > 0 && seen.at[i] - previous < 2000000LL)
            continue;
        if (seen.at[i] - previous > longest)
            longest = seen.at[i] - previous;
        previous = seen.at[i];
        frames++;
    }
    if (NowNs() - previous > longest)
        longest = NowNs() - previous;
    printf("frames=%zu fps=%.1f longest_gap_ms=%.1f\n", frames, frames / seconds, longest / 1e6);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc > 1 && strcmp(argv[1], "launch") == 0)
        return Launch(argc, argv);
    if (argc > 1 && strcmp(argv[1], "close") == 0)
        return Close(argc, argv);
    if (argc > 1 && strcmp(argv[1], "damage") == 0)
        return Latency(argc, argv);
    if (argc > 1 && strcmp(argv[1], "frames") == 0)
        return Frames(argc, argv);
    fprintf(stderr, "usage: xwatch launch|close|damage|frames ...\n");
    return 2;
}
