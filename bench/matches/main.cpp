// Fills a text view with ten million lines of the realistic syslog corpus (bench/corpus), as the log window
// holds them, then opens a Matches window over it for each of a few queries and reports:
//   - the time until the window lists every line of the log that matches (its status says it has read the
//     older log), against one thread matching line by line, which also counts the lines to expect, and
//     against counting the query's matches on as many workers (TTextSearch::Count);
//   - that the window's text is exactly those lines, each followed by "\n";
//   - the resident memory the window holds once filled, in all and for each line it lists (after a first
//     window, unmeasured, has made what every window shares);
//   - the time to draw a frame of the log's full-HD window while the Matches window fills, against idle.
// Targets: plain text within 0.5 s, an expression within 1 s; at most 8 bytes a line listed (from the
// query that lists every line, where the window's fixed costs weigh least); the log's frames keep pace
// while it fills: none takes longer than a frame interval.
//
// Usage: bench_matches [lines]   (default 10000000)

#include "Corpus.h"
#include "Matcher.h"
#include "MatchesWindow.h"
#include "MessageInbox.h"
#include "TextSearch.h"
#include "View.h"
#include "ViewAccess.h"
#include "WindowAccess.h"
#include "WorkerPool.h"

#include <LineMap.h>
#include <TextSnapshot.h>
#include <TextView.h>
#include <Window.h>
#include <WindowBackend.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int64 Resident()
{
    FILE* file = fopen("/proc/self/statm", "r");
    long size = 0;
    long resident = 0;
    if (file == nullptr || fscanf(file, "%ld %ld", &size, &resident) != 2) {
        perror("bench_matches: cannot read /proc/self/statm");
        exit(1);
    }
    fclose(file);
    return int64(resident) * sysconf(_SC_PAGESIZE);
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

// FNV-1a over bytes, to compare two texts without holding either.
struct Digest {
    uint64 value = 14695981039346656037ull;
    void Add(std::string_view bytes)
    {
        for (char c : bytes)
            value = (value ^ uint8(c)) * 1099511628211ull;
    }
};

// What a Matches window should list: one thread, line by line, with the query's own matcher.
struct Expected {
    int64 lines = 0;
    uint64 digest = 0;
    double seconds = 0;
};

Expected LineByLine(const kit::TextSnapshot& text, const TFindQuery& query)
{
    TMatcher matcher(query);
    Expected expected;
    Digest digest;
    double start = Now();
    text.VisitRuns(0, text.Length(), [&](std::string_view run, int64) {
        for (size_t at = 0; at < run.size();) {
            size_t end = run.find('\n', at);
            end = end == std::string_view::npos ? run.size() : end;
            std::string_view line = run.substr(at, end - at);
            size_t matchStart = 0;
            size_t matchEnd = 0;
            if (matcher.FindFirst(line, 0, &matchStart, &matchEnd)) {
                expected.lines++;
                digest.Add(line);
                digest.Add("\n");
            }
            at = end + 1;
        }
        return true;
    });
    expected.seconds = Now() - start;
    expected.digest = digest.value;
    return expected;
}

// The search alone: counting the query's matches over the whole log, on as many workers as a feed has.
double CountTime(const kit::TextSnapshot& text, const TFindQuery& query)
{
    int32 workers = std::clamp(int32(std::thread::hardware_concurrency()) / 2, 2, 8);
    TWorkerPool pool(workers, "count worker");
    TMatchers matchers(query, pool.Count());
    TTextSearch search(pool, matchers, text, [] { return false; });
    double start = Now();
    search.Count(0, text.Length(), INT64_MAX);
    double time = Now() - start;
    pool.RunOnAll([&](int32 worker) { matchers.Release(worker); });
    return time;
}

uint64 DigestOf(const kit::TextSnapshot& text)
{
    Digest digest;
    text.VisitRuns(0, text.Length(), [&](std::string_view run, int64) {
        digest.Add(run);
        return true;
    });
    return digest.value;
}

struct Frames {
    double median = 0;
    double worst = 0;
};

Frames Summary(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return Frames { times[times.size() / 2], times.back() };
}

double DrawFrame(BWindow* window, CountingTarget& target)
{
    window->Lock();
    double start = Now();
    kit::ViewAccess::DrawTree(kit::WindowAccess::TopView(window), &target, window->Bounds());
    double time = Now() - start;
    window->Unlock();
    return time;
}

struct Fill {
    double seconds = 0;
    int64 lines = 0;
    bool exact = false;
    int64 memory = 0; // resident, once filled
    Frames frames;
};

// Opens the window, draws the log's frames until the window has read the older log, and closes it.
Fill FillWindow(BWindow* log, std::shared_ptr<const kit::TextSnapshot> text, const TFindQuery& query,
    kit::test::MessageInbox* owner, uint64 digest)
{
    Fill fill;
    // What the cases before left in the heap is not this window's.
    malloc_trim(0);
    int64 before = Resident();
    CountingTarget target;
    std::vector<double> frames;
    double start = Now();
    auto* window = new TMatchesWindow(owner, 1, query, text, BRect(0, 0, 1919, 1079));
    window->Show();
    for (bool reading = true; reading;) {
        frames.push_back(DrawFrame(log, target));
        window->Lock();
        reading = window->Status().reading;
        window->Unlock();
    }
    fill.seconds = Now() - start;
    fill.frames = Summary(frames);
    // The window's thread and the feed's may still be letting go of what the fill took.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    fill.memory = Resident() - before;
    window->Lock();
    auto map = std::static_pointer_cast<kit::LineMap>(window->fView->fTextView->Document());
    fill.lines = map->CountMapped();
    std::shared_ptr<const kit::TextSnapshot> listed = map->Snapshot();
    window->Quit();
    fill.exact = listed != nullptr && DigestOf(*listed) == digest;
    return fill;
}

const char* Verdict(bool met)
{
    return met ? "met" : "MISSED";
}

} // namespace

int main(int argc, char** argv)
{
    int64 lines = argc > 1 ? atoll(argv[1]) : 10'000'000;
    setvbuf(stdout, nullptr, _IOLBF, 0); // a row at a time, for a run that takes minutes
    BWindow* log = new BWindow(BRect(0, 0, 1919, 1079), "bench", B_DOCUMENT_WINDOW, 0);
    BRect textRect = log->Bounds();
    BTextView* view = new BTextView(textRect, "log", textRect, B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    view->MakeResizable(true);
    view->MakeEditable(false);
    double filling = Now();
    std::string line;
    for (int64 i = 0; i < lines; i++) {
        bench::Corpus::Line(i, line);
        line += '\n';
        view->Insert(view->TextLength(), line.data(), int32(line.size()));
    }
    log->Lock();
    log->AddChild(view);
    view->SetFollowing(true);
    log->Unlock();
    std::shared_ptr<const kit::TextSnapshot> text = view->Snapshot();
    printf("log: %lld lines of the corpus, %.0f MB, filled in %.1f s\n", static_cast<long long>(lines),
        double(text->Length()) / 1e6, Now() - filling);

    CountingTarget target;
    std::vector<double> idle;
    for (int i = 0; i < 20000; i++)
        idle.push_back(DrawFrame(log, target));
    Frames idleFrames = Summary(idle);
    printf("a frame of the log, idle: %.1f µs (worst %.1f µs)\n\n", idleFrames.median * 1e6,
        idleFrames.worst * 1e6);

    struct Case {
        const char* name;
        TFindQuery query;
        double target;
    };
    const Case cases[] = {
        { "plain, every line", TFindQuery { "<", false, false }, 0.5 },
        { "plain, \"down\"", TFindQuery { "down", false, false }, 0.5 },
        { "plain, \"sshd\"", TFindQuery { "sshd", false, false }, 0.5 },
        { "plain, nowhere", TFindQuery { "xyzzy", false, false }, 0.5 },
        { "expression, an interface going down", TFindQuery { "changed state to (down|up)", false, true },
            1.0 },
        { "expression, an address", TFindQuery { "from [0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+", false, true },
            1.0 },
    };
    auto* owner = new kit::test::MessageInbox;
    // Once unmeasured: the first window makes what every later one shares (the readers that decode the
    // log's blocks on the workers' threads, the threads' heaps).
    FillWindow(log, text, TFindQuery { "xyzzy", false, false }, owner, Digest().value);
    printf("| query | lines listed | fill, s | × one thread line by line | × counting them | exact | "
           "resident once filled, MB "
           "| per line, B | frame while filling, µs (worst) |\n");
    printf("|---|---|---|---|---|---|---|---|---|\n");
    std::vector<std::string> verdicts;
    for (const Case& c : cases) {
        if (argc > 2 && strstr(c.name, argv[2]) == nullptr)
            continue;
        Expected expected = LineByLine(*text, c.query);
        double counting = CountTime(*text, c.query);
        Fill fill = FillWindow(log, text, c.query, owner, expected.digest);
        double perLine = fill.lines > 0 ? double(fill.memory) / double(fill.lines) : 0;
        printf("| %s | %lld | %.3f | %.2f | %.2f | %s | %.1f | %.1f | %.1f (%.0f) |\n", c.name,
            static_cast<long long>(fill.lines), fill.seconds, fill.seconds / expected.seconds,
            fill.seconds / counting, fill.exact && fill.lines == expected.lines ? "yes" : "NO",
            double(fill.memory) / 1e6, perLine, fill.frames.median * 1e6, fill.frames.worst * 1e6);
        char verdict[256];
        snprintf(verdict, sizeof verdict, "%s: %s listed in %.3f s (target %.1f s)%s",
            Verdict(fill.seconds <= c.target && fill.exact), c.name, fill.seconds, c.target,
            fill.exact ? "" : ", NOT the lines expected");
        verdicts.push_back(verdict);
        if (c.query.text == "<") {
            snprintf(verdict, sizeof verdict,
                "%s: %.1f B resident for each of %lld lines listed (target 8 B)", Verdict(perLine <= 8),
                perLine, static_cast<long long>(fill.lines));
            verdicts.push_back(verdict);
        }
        snprintf(verdict, sizeof verdict,
            "%s: %s, the log's frames keep pace while filling: the longest %.1f ms (a frame is 16.7 ms), "
            "the median %.2f × idle",
            Verdict(fill.frames.worst <= 1.0 / 60), c.name, fill.frames.worst * 1e3,
            fill.frames.median / idleFrames.median);
        verdicts.push_back(verdict);
    }
    printf("\n");
    for (const std::string& verdict : verdicts)
        printf("- %s\n", verdict.c_str());
    owner->Stop();
    if (log->Lock())
        log->Quit();
    return 0;
}
