// Fills a text view laid out as the log window's with ten million lines of about 120 bytes, appended the
// way the log window appends them, and reports:
//   - lines per second,
//   - resident memory per line against the bytes of the line,
//   - the time to draw a frame of the window at ten million lines against the same at 100 lines.
// Targets: at least 2 M lines/s; memory at most 1.1 x the text + 16 bytes a line; a frame at 10 M lines
// within 1.5 x a frame at 100 lines.
//
// Usage: bench_textview [lines]   (default 10000000)

#include "CountingTarget.h"

#include <ScrollBar.h>
#include <TextView.h>
#include <Window.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const int kFrames = 20000;

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Resident set size in bytes, from /proc/self/statm.
int64 Resident()
{
    FILE* file = fopen("/proc/self/statm", "r");
    long size = 0;
    long resident = 0;
    if (file == nullptr || fscanf(file, "%ld %ld", &size, &resident) != 2) {
        perror("bench_textview: cannot read /proc/self/statm");
        exit(1);
    }
    fclose(file);
    return int64(resident) * sysconf(_SC_PAGESIZE);
}

// The log window's layout: a text view with a vertical bar at the right and a horizontal one at the bottom.
struct LogWindow {
    BWindow* window;
    BTextView* text;

    LogWindow()
    {
        window = new BWindow(BRect(10, 175, 340, 315), "bench", B_DOCUMENT_WINDOW, 0);
        BRect bounds = window->Bounds();
        BRect textRect(0, 0, bounds.right - 14, bounds.bottom - 14);
        text = new BTextView(textRect, "text", textRect, B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
        text->MakeResizable(true);
        text->MakeEditable(false);
        window->AddChild(text);
        window->AddChild(new BScrollBar(
            BRect(bounds.right - 13, 0, bounds.right, bounds.bottom - 14), "v", text, 0, 0, B_VERTICAL));
        window->AddChild(new BScrollBar(
            BRect(0, bounds.bottom - 13, bounds.right - 14, bounds.bottom), "h", text, 0, 0, B_HORIZONTAL));
    }

    ~LogWindow()
    {
        if (window->Lock())
            window->Quit();
    }

    // As the log window appends a datagram: at the end, then a newline; the view follows by itself.
    void Append(const char* line, int32 length)
    {
        text->Insert(text->TextLength(), line, length);
        text->Insert(text->TextLength(), "\n", 1);
    }
};

// About 120 bytes, different on every line, like a syslog line.
std::string MakeLine(int64 n)
{
    char line[160];
    int length = snprintf(line, sizeof line,
        "<134>Dec 22 01:%02d:%02d host%03d app[%lld]: request %lld served from cache in %lld us, status 200 "
        "OK",
        int(n / 60 % 60), int(n % 60), int(n % 997), (long long)(n % 32768), (long long)n,
        (long long)(n * 7 % 100000));
    std::string text(line, size_t(length));
    text.resize(120, '.');
    return text;
}

// The median time of a frame that redraws the whole window.
double FrameTime(LogWindow& log, int64* bytesDrawn)
{
    std::vector<double> times;
    times.reserve(kFrames);
    CountingTarget target;
    BRect bounds = log.window->Bounds();
    for (int i = 0; i < kFrames; i++) {
        double start = Now();
        log.window->TopView()->DrawTree(&target, bounds);
        times.push_back(Now() - start);
    }
    *bytesDrawn = target.bytes / kFrames;
    std::nth_element(times.begin(), times.begin() + kFrames / 2, times.end());
    return times[kFrames / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int64 lines = argc > 1 ? atoll(argv[1]) : 10000000;
    const int64 shortLog = 100;

    LogWindow small;
    for (int64 i = 0; i < shortLog; i++) {
        std::string line = MakeLine(i);
        small.Append(line.c_str(), int32(line.size()));
    }

    // Lines are made beforehand, in a ring, so the timing is the view's alone.
    std::vector<std::string> ring;
    for (int64 i = 0; i < 4096; i++)
        ring.push_back(MakeLine(i));

    LogWindow big;
    int64 residentBefore = Resident();
    double start = Now();
    int64 payload = 0;
    for (int64 i = 0; i < lines; i++) {
        const std::string& line = ring[size_t(i & 4095)];
        big.Append(line.c_str(), int32(line.size()));
        payload += int64(line.size()) + 1;
    }
    double seconds = Now() - start;
    int64 grown = Resident() - residentBefore;

    int64 smallBytes = 0;
    int64 bigBytes = 0;
    double smallFrame = FrameTime(small, &smallBytes);
    double bigFrame = FrameTime(big, &bigBytes);

    double rate = double(lines) / seconds;
    double perLine = double(grown) / double(lines);
    double textPerLine = double(payload) / double(lines);
    double budget = 1.1 * textPerLine + 16;
    double ratio = bigFrame / smallFrame;

    printf("text view, %lld lines of %.0f bytes (with the newline)\n", (long long)lines, textPerLine);
    printf("  lines in the view:        %lld\n", (long long)big.text->CountLines());
    printf("  insert rate:              %.2f M lines/s (%.2f s)            target >= 2 M/s: %s\n", rate / 1e6,
        seconds, rate >= 2e6 ? "met" : "MISSED");
    printf("  resident memory per line: %.1f bytes for %.0f bytes of text = %.3f x + %.1f B\n", perLine,
        textPerLine, perLine / textPerLine, perLine - textPerLine);
    printf("                            budget 1.1 x text + 16 B = %.1f bytes             %s\n", budget,
        perLine <= budget ? "met" : "MISSED");
    printf("  frame, %lld lines:         %.2f us (%lld bytes of text drawn)\n", (long long)shortLog,
        smallFrame * 1e6, (long long)smallBytes);
    printf("  frame, %lld lines:    %.2f us (%lld bytes of text drawn)\n", (long long)lines, bigFrame * 1e6,
        (long long)bigBytes);
    printf("  frame ratio:              %.2f x                             target <= 1.5 x: %s\n", ratio,
        ratio <= 1.5 ? "met" : "MISSED");
    return 0;
}
