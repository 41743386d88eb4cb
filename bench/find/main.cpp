// Fills a text view with ten million syslog lines of about 80 bytes, one of them near the start holding a
// word found nowhere else, and reports, for the finder the log window uses:
//   - Previous from the end (the whole log searched backward to the word), and Next from the end (wrapping
//     at once), for plain text and for the expression `ge-0/0/[0-9]+ .*down`;
//   - counting every match in the log, for the same two;
//   - the time to draw a frame of a full-HD window while searches run, against the same while idle.
// Every time is also given against the baseline: one pass over the log's text, reading every byte, on one
// thread, through the same snapshot.
// Targets: plain <= 0.5 s, expression <= 1 s, counting no more than finding; a frame while searching within
// 1.5 x an idle one.
//
// Usage: bench_find [lines [threads]]   (default 10000000 lines, the finder's own choice of threads)

#include "Finder.h"
#include "Measure.h"
#include "MessageInbox.h"
#include "ViewAccess.h"
#include "WindowAccess.h"

#include <Message.h>
#include <TextView.h>
#include <Window.h>
#include <WindowBackend.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::Now;

const int kRepeats = 5;
const int kFrames = 20000;
const char* const kWord = "xyzzy";
const char* const kExpression = "ge-0/0/[0-9]+ .*down";
int64 gFrameBytes = 0; // what a frame draws

// Waits for the result (counted: the complete count) of `generation`; false after a minute.
bool Wait(kit::test::MessageInbox& inbox, uint32 what, int64 generation, BMessage* out)
{
    auto complete = [what](const BMessage& message) {
        return what != MSG_FIND_COUNT || message.GetBool("complete", false);
    };
    return inbox.WaitFor(what, generation, complete, std::chrono::seconds(60), out);
}

std::string Line(int64 i)
{
    char line[160];
    if (i == 1000)
        snprintf(line, sizeof line,
            "<11>Dec 22 10:00:00 sw-core-1 kernel: ge-0/0/17 carrier lost, %s link down", kWord);
    else if (i % 3 == 0)
        snprintf(line, sizeof line,
            "<13>Dec 22 10:%02d:%02d sw-core-%d kernel: ge-0/0/%d: link up, carrier ok seq=%lld",
            int(i / 60 % 60), int(i % 60), int(i % 5), int(i % 48), static_cast<long long>(i));
    else if (i % 3 == 1)
        snprintf(line, sizeof line,
            "<86>Dec 22 10:%02d:%02d gw sshd[%d]: Accepted publickey for admin from 10.0.%d.%d",
            int(i / 60 % 60), int(i % 60), int(i % 30000), int(i % 250), int(i % 200));
    else
        snprintf(line, sizeof line,
            "<14>Dec 22 10:%02d:%02d ap-%d hostapd: wlan0: STA 3c:22:fb:%02x:%02x:%02x associated",
            int(i / 60 % 60), int(i % 60), int(i % 40), int(i % 256), int(i / 256 % 256),
            int(i / 65536 % 256));
    return line;
}

struct Timing {
    double best = 1e9;
    double median = 0;
};

Timing Measure(const std::vector<double>& times)
{
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    return Timing { sorted.front(), sorted[sorted.size() / 2] };
}

// One pass over every byte, the cost any search pays at least.
double Baseline(const kit::TextSnapshot& text)
{
    std::vector<double> times;
    for (int r = 0; r < kRepeats; r++) {
        double start = Now();
        uint64 sum = 0;
        text.VisitRuns(0, text.Length(), [&](std::string_view run, int64) {
            const void* found = memchr(run.data(), '\x01', run.size());
            sum += found != nullptr ? 1 : run.size();
            return true;
        });
        times.push_back(Now() - start);
        if (sum == 0)
            printf("(empty)\n");
    }
    return Measure(times).median;
}

struct Outcome {
    Timing find;
    int64 start;
    bool wrapped;
    Timing count;
    int64 total;
};

Outcome Run(TFinder& finder, kit::test::MessageInbox& inbox, std::shared_ptr<const kit::TextSnapshot> text,
    TFindQuery query, bool forward)
{
    Outcome outcome {};
    std::vector<double> finds;
    std::vector<double> counts;
    for (int r = 0; r < kRepeats; r++) {
        // Another query first, so that each run counts the whole log again.
        TFindRequest reset;
        reset.query = TFindQuery { "reset" + std::to_string(r), false, false };
        BMessage done;
        Wait(inbox, MSG_FIND_RESULT, finder.Find(text, reset), &done);

        TFindRequest request;
        request.query = query;
        request.from = text->Length();
        request.forward = forward;
        double start = Now();
        int64 generation = finder.Find(text, request);
        BMessage result;
        BMessage count;
        if (!Wait(inbox, MSG_FIND_RESULT, generation, &result) || !result.GetBool("found", false)) {
            fprintf(stderr, "bench_find: \"%s\" was not found\n", query.text.c_str());
            exit(1);
        }
        finds.push_back(Now() - start);
        if (!Wait(inbox, MSG_FIND_COUNT, generation, &count)) {
            fprintf(stderr, "bench_find: \"%s\" was never counted\n", query.text.c_str());
            exit(1);
        }
        counts.push_back(Now() - start);
        outcome.start = result.GetInt64("start", -1);
        outcome.wrapped = result.GetBool("wrapped", false);
        outcome.total = count.GetInt64("total", -1);
    }
    outcome.find = Measure(finds);
    outcome.count = Measure(counts);
    return outcome;
}

// Counts what a frame draws, so that its cost is the views' own work.
class CountingTarget : public kit::DrawTarget {
public:
    void SetClip(BRect) override { }
    void FillRect(BRect, rgb_color) override { }
    void StrokeLine(BPoint, BPoint, rgb_color) override { }
    void FillTriangle(BPoint, BPoint, BPoint, rgb_color) override { }
    void DrawString(const char*, int32 length, BPoint, rgb_color) override { bytes += length; }

    int64 bytes = 0;
};

// The median time to draw the whole window, with `busy` keeping the finder searching meanwhile.
double FrameTime(BWindow* window, BTextView* view, TFinder& finder, bool busy)
{
    std::atomic<bool> stop { false };
    std::thread searcher;
    if (busy) {
        searcher = std::thread([&] {
            auto text = [&] {
                window->Lock();
                auto snapshot = view->Snapshot();
                window->Unlock();
                return snapshot;
            }();
            for (int i = 0; !stop; i++) {
                TFindRequest request;
                request.query
                    = TFindQuery { i % 2 == 0 ? "not in the log" : "ge-0/0/[0-9]+ .*up, carrier lost", false,
                          i % 2 == 1 };
                request.from = text->Length();
                request.forward = false;
                finder.Find(text, request);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::vector<double> times;
    CountingTarget target;
    for (int i = 0; i < kFrames; i++) {
        window->Lock();
        double start = Now();
        kit::ViewAccess::DrawTree(kit::WindowAccess::TopView(window), &target, window->Bounds());
        times.push_back(Now() - start);
        window->Unlock();
    }
    gFrameBytes = target.bytes / kFrames;
    if (target.bytes == 0) {
        fprintf(stderr, "bench_find: the frames drew nothing\n");
        exit(1);
    }
    stop = true;
    if (searcher.joinable())
        searcher.join();
    return Measure(times).median;
}

const char* Verdict(bool met)
{
    return met ? "met" : "MISSED";
}

} // namespace

int main(int argc, char** argv)
{
    int64 lines = argc > 1 ? atoll(argv[1]) : 10'000'000;
    int32 threads = argc > 2 ? atoi(argv[2]) : 0;
    // A full-HD window: a frame draws about 80 lines of the log.
    BWindow* window = new BWindow(BRect(0, 0, 1919, 1079), "bench", B_DOCUMENT_WINDOW, 0);
    BRect textRect = window->Bounds();
    BTextView* view = new BTextView(textRect, "log", textRect, B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    view->MakeResizable(true);
    view->MakeEditable(false);
    double filling = Now();
    for (int64 i = 0; i < lines; i++) {
        std::string line = Line(i) + "\n";
        view->Insert(view->TextLength(), line.data(), int32(line.size()));
    }
    window->Lock();
    window->AddChild(view);
    view->SetFollowing(true);
    window->Unlock();
    std::shared_ptr<const kit::TextSnapshot> text = view->Snapshot();
    printf("log: %lld lines, %.0f MB, filled in %.1f s\n", static_cast<long long>(lines),
        double(text->Length()) / 1e6, Now() - filling);

    auto* inbox = new kit::test::MessageInbox;
    TFinder finder(inbox, threads);
    printf("finder threads: %d of %u cores\n", finder.CountThreads(), std::thread::hardware_concurrency());
    double baseline = Baseline(*text);
    printf("baseline, one pass over every byte on one thread: %.3f s (%.1f GB/s)\n\n", baseline,
        double(text->Length()) / baseline / 1e9);

    struct Case {
        const char* name;
        TFindQuery query;
        bool forward;
        double target;
    };
    const Case cases[] = {
        { "plain, Previous from the end", TFindQuery { "XYZZY", false, false }, false, 0.5 },
        { "plain, Next from the end (wraps)", TFindQuery { "XYZZY", false, false }, true, 0.5 },
        { "expression, Previous from the end", TFindQuery { kExpression, false, true }, false, 1.0 },
        { "expression, Next from the end (wraps)", TFindQuery { kExpression, false, true }, true, 1.0 },
    };
    printf("| search | find, s (best) | × baseline | count all, s (best) | × baseline | matches |\n");
    printf("|---|---|---|---|---|---|\n");
    std::vector<std::string> verdicts;
    for (const Case& c : cases) {
        Outcome outcome = Run(finder, *inbox, text, c.query, c.forward);
        printf("| %s | %.3f (%.3f) | %.2f | %.3f (%.3f) | %.2f | %lld |\n", c.name, outcome.find.median,
            outcome.find.best, outcome.find.median / baseline, outcome.count.median, outcome.count.best,
            outcome.count.median / baseline, static_cast<long long>(outcome.total));
        char verdict[256];
        snprintf(verdict, sizeof verdict, "%s: %s found in %.3f s, counted in %.3f s (target %.1f s)",
            Verdict(outcome.find.median <= c.target && outcome.count.median <= c.target), c.name,
            outcome.find.median, outcome.count.median, c.target);
        verdicts.push_back(verdict);
    }

    // Idle and busy in turns, so that other work on the machine weighs on both alike.
    std::vector<double> idles;
    std::vector<double> busies;
    for (int round = 0; round < kRepeats; round++) {
        idles.push_back(FrameTime(window, view, finder, false));
        busies.push_back(FrameTime(window, view, finder, true));
    }
    double idle = Measure(idles).median;
    double busy = Measure(busies).median;
    printf("\nframe (%lld bytes of text), idle: %.1f µs; while searches run: %.1f µs (%.2f ×)\n\n",
        static_cast<long long>(gFrameBytes), idle * 1e6, busy * 1e6, busy / idle);
    char frame[128];
    snprintf(frame, sizeof frame, "%s: a frame while searching within 1.5 × idle: %.2f ×",
        Verdict(busy <= 1.5 * idle), busy / idle);
    verdicts.push_back(frame);
    for (const std::string& verdict : verdicts)
        printf("- %s\n", verdict.c_str());

    inbox->Stop();
    if (window->Lock())
        window->Quit();
    return 0;
}
