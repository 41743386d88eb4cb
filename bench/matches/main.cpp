// Fills a text view with ten million lines of the realistic syslog corpus (bench/corpus), as the log window
// holds them, then opens a Matches window over it for each of a few queries and reports:
//   - the time until the window lists every line of the log that matches (its status says it has read the
//     older log), against one thread matching line by line, which also counts the lines to expect, and
//     against counting the query's matches on as many workers (TTextSearch::Count);
//   - that the window's text is exactly those lines, each followed by "\n";
//   - the resident memory the window holds once filled, in all and for each line it lists (after a first
//     window, unmeasured, has made what every window shares);
//   - the time to draw a frame of the log's full-HD window while the Matches window fills, against idle;
//   - once the window has read the older log, how soon a new line that matches is listed in it after the
//     log takes it: lines are posted to the log window one message each, as the receiver posts them, at a
//     steady rate and in bursts, and the log window adds them at its end and tells its Matches windows, as
//     the program's does. Timed from a line going into the log to its being in the window's line map, and
//     from the log's paint that first shows it to the window's.
// Targets: plain text within 0.5 s, an expression within 1 s; at most 8 bytes a line listed (from the
// query that lists every line, where the window's fixed costs weigh least); the log's frames keep pace
// while it fills: none takes longer than a frame interval; a new line that matches is shown in the window
// within a frame of the log's showing it, at worst.
//
// Usage: bench_matches [lines [query name]]   (default 10000000, every query)

#include "Corpus.h"
#include "CountingTarget.h"
#include "Matcher.h"
#include "MatchesCoordinator.h"
#include "MatchesWindow.h"
#include "Measure.h"
#include "MessageInbox.h"
#include "TextSearch.h"
#include "View.h"
#include "ViewAccess.h"
#include "WindowAccess.h"
#include "WorkerPool.h"

#include <LineMap.h>
#include <Message.h>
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
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using bench::Now;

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
    int64 before = bench::Resident("bench_matches");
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
    fill.memory = bench::Resident("bench_matches") - before;
    window->Lock();
    auto map = std::static_pointer_cast<kit::LineMap>(window->fView->fTextView->Document());
    fill.lines = map->CountMapped();
    std::shared_ptr<const kit::TextSnapshot> listed = map->Snapshot();
    window->Quit();
    fill.exact = listed != nullptr && DigestOf(*listed) == digest;
    return fill;
}

const uint32 kMsgAppend = FourCC("bapp");
const uint32 kMsgOpenMatches = FourCC("bopn");
const uint32 kMsgCloseMatches = FourCC("bcls");

// When its window painted: a pixel in a corner, made invalid with each change to watch, so that the paint
// that shows the change draws it too.
class PaintTimes : public BView {
public:
    PaintTimes()
        : BView(BRect(0, 0, 0, 0), "paint times", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW)
    {
        times.reserve(1 << 16);
    }

    void Draw(BRect) override { times.push_back(Now()); }

    // The first paint at or after `time`, or a negative time with none.
    double After(double time) const
    {
        auto found = std::lower_bound(times.begin(), times.end(), time);
        return found != times.end() ? *found : -1;
    }

    std::vector<double> times;
};

// The log window as the program's takes lines: each at the end, the Matches windows told.
class BenchLog : public BWindow {
public:
    explicit BenchLog(BRect frame)
        : BWindow(frame, "bench", B_DOCUMENT_WINDOW, 0)
    {
    }

    void SetText(BTextView* text)
    {
        fMatches = std::make_unique<TMatchesCoordinator>(this, text);
        fText = text;
        AddChild(paints = new PaintTimes);
    }
    TMatchesCoordinator* Matches() const { return fMatches.get(); }

    // When each probe went into the log, by its number.
    std::vector<std::atomic<double>>* appended = nullptr;
    PaintTimes* paints = nullptr;

    void MessageReceived(BMessage* message) override
    {
        switch (message->what) {
        case kMsgAppend: {
            const char* line = message->FindString("log", 0);
            fText->Insert(fText->TextLength(), line, int32(strlen(line)));
            fText->Insert(fText->TextLength(), "\n", 1);
            int64 probe = message->GetInt64("probe", -1);
            if (probe >= 0)
                (*appended)[size_t(probe)].store(Now(), std::memory_order_relaxed);
            paints->Invalidate();
            fMatches->LineAdded();
            break;
        }
        case kMsgOpenMatches:
            if (fMatches->Open(TFindQuery { message->FindString("query", 0), false, false }) != B_OK) {
                fprintf(stderr, "bench_matches: cannot open a Matches window\n");
                exit(1);
            }
            break;
        case kMsgCloseMatches:
            fMatches->Close();
            break;
        default:
            if (!fMatches->MessageReceived(message))
                BWindow::MessageReceived(message);
            break;
        }
    }

protected:
    void PassEnded() override
    {
        BWindow::PassEnded();
        fMatches->PassEnded();
    }
    bigtime_t QueueDrained() override
    {
        bigtime_t forMatches = fMatches->QueueDrained();
        return std::min(BWindow::QueueDrained(), forMatches);
    }

private:
    BTextView* fText = nullptr;
    std::unique_ptr<TMatchesCoordinator> fMatches;
};

// When each line a Matches window lists went into its line map: the window's thread is told of them as its
// views are.
class ListedTimes : public kit::TextDocument::Observer {
public:
    ListedTimes(const kit::LineMap& map, PaintTimes* paints, size_t probes)
        : fMap(map)
        , fPaints(paints)
        , listed(probes)
    {
    }

    void TextInserted(int64, int64, int64) override
    {
        double now = Now();
        int64 count = fMap.CountMapped();
        for (int64 line = fSeen; line < count && size_t(line) < listed.size(); line++)
            listed[size_t(line)] = now;
        fSeen = count;
        fPaints->Invalidate();
        seen.store(count, std::memory_order_release);
    }
    void TextErased(int64, int64, int64) override { }
    void TextCleared() override { }

    const kit::LineMap& fMap;
    PaintTimes* fPaints;
    int64 fSeen = 0;
    std::vector<double> listed;
    std::atomic<int64> seen { 0 };
};

struct Delays {
    Frames listed; // from going into the log to being in the Matches window's list
    Frames shown; // from the log's paint that shows it to the Matches window's
};

struct NewLines {
    Delays steady;
    Delays burst;
    bool complete = false;
};

void PostLine(BWindow* log, const std::string& line, int64 probe)
{
    BMessage message(kMsgAppend);
    message.AddString("log", line.c_str());
    if (probe >= 0)
        message.AddInt64("probe", probe);
    log->PostMessage(&message);
}

// Probes (lines only the probes' query matches) among lines of the corpus, posted at `rate` lines a second,
// one probe in every `spacing`; a burst (rate 0) posts its lines at once. Returns the next probe's number.
int64 PostLines(BWindow* log, int64 probe, int64 count, int64 spacing, double rate, int64* corpusLine)
{
    std::string line;
    double start = Now();
    for (int64 i = 0; i < count; i++) {
        if (rate > 0) {
            double due = start + double(i) / rate;
            while (Now() < due)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        if (i % spacing == spacing - 1) {
            PostLine(log, "<30>Dec 25 04:00:00 bench latencyprobe " + std::to_string(probe), probe);
            probe++;
        } else {
            bench::Corpus::Line((*corpusLine)++, line);
            PostLine(log, line, -1);
        }
    }
    return probe;
}

// Opens a Matches window for the probes through the log window, as the Find window asks it to, lets it read
// the older log, then posts lines to the log: 10,000 a second for three seconds, one in twenty a probe,
// then five bursts of 20,000, one in a hundred a probe.
NewLines NewLineDelays(BenchLog* log, int64 corpusLine)
{
    const int64 kSteadyProbes = 1500;
    const int64 kBurstProbes = 5 * 200;
    std::vector<std::atomic<double>> appended(size_t(kSteadyProbes + kBurstProbes));
    log->appended = &appended;
    BMessage open(kMsgOpenMatches);
    open.AddString("query", "latencyprobe");
    log->PostMessage(&open);
    TMatchesWindow* window = nullptr;
    while (window == nullptr) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        log->Lock();
        window = log->Matches()->WindowAt(0);
        log->Unlock();
    }
    for (bool reading = true; reading;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        window->Lock();
        reading = window->Status().reading;
        window->Unlock();
    }
    window->Lock();
    auto* paints = new PaintTimes;
    window->AddChild(paints);
    auto map = std::static_pointer_cast<kit::LineMap>(window->fView->fTextView->Document());
    ListedTimes times(*map, paints, appended.size());
    map->AddObserver(&times);
    window->Unlock();

    int64 probe = PostLines(log, 0, kSteadyProbes * 20, 20, 10'000, &corpusLine);
    for (int burst = 0; burst < 5; burst++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        probe = PostLines(log, probe, 200 * 100, 100, 0, &corpusLine);
    }
    double deadline = Now() + 10;
    while (times.seen.load(std::memory_order_acquire) < probe && Now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The last paints, a frame or two after the last lines.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    NewLines delays;
    log->Lock();
    window->Lock();
    map->RemoveObserver(&times);
    delays.complete = times.seen.load(std::memory_order_acquire) >= probe;
    auto delaysOf = [&](int64 from, int64 to) {
        std::vector<double> listed;
        std::vector<double> shown;
        for (int64 i = from; i < to; i++) {
            double in = appended[size_t(i)].load(std::memory_order_relaxed);
            listed.push_back(times.listed[size_t(i)] - in);
            double inLog = log->paints->After(in);
            double inWindow = paints->After(times.listed[size_t(i)]);
            if (inLog < 0 || inWindow < 0)
                delays.complete = false;
            shown.push_back(inWindow - inLog);
        }
        return Delays { Summary(listed), Summary(shown) };
    };
    if (delays.complete) {
        delays.steady = delaysOf(0, kSteadyProbes);
        delays.burst = delaysOf(kSteadyProbes, probe);
    }
    window->RemoveChild(paints);
    delete paints;
    window->Unlock();
    log->Unlock();
    BMessage close(kMsgCloseMatches);
    log->PostMessage(&close);
    return delays;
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
    auto* log = new BenchLog(BRect(0, 0, 1919, 1079));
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
    log->SetText(view);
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
    if (argc <= 2 || strstr("new lines", argv[2]) != nullptr) {
        log->Show();
        NewLines delays = NewLineDelays(log, lines);
        if (!delays.complete) {
            verdicts.push_back("MISSED: new lines that match, not all listed and shown within 10 s");
        } else {
            auto row = [](const char* name, const Delays& each) {
                printf("| %s | %.2f (%.2f) | %.2f (%.2f) |\n", name, each.listed.median * 1e3,
                    each.listed.worst * 1e3, each.shown.median * 1e3, each.shown.worst * 1e3);
            };
            printf(
                "| new lines that match | from going into the log to listed, ms (worst) | from shown in the "
                "log to shown in the window, ms (worst) |\n");
            printf("|---|---|---|\n");
            row("10,000 lines/s, one in 20 a match", delays.steady);
            row("bursts of 20,000 lines, one in 100 a match", delays.burst);
            printf("\n");
            double listed = std::max(delays.steady.listed.worst, delays.burst.listed.worst);
            double shown = std::max(delays.steady.shown.worst, delays.burst.shown.worst);
            char verdict[256];
            snprintf(verdict, sizeof verdict,
                "%s: a new line that matches is shown in the Matches window within %.1f ms of being shown in "
                "the log, at worst (target 16.7 ms, a frame); listed within %.1f ms of going into it",
                Verdict(shown <= 1.0 / 60), shown * 1e3, listed * 1e3);
            verdicts.push_back(verdict);
        }
    }
    for (const std::string& verdict : verdicts)
        printf("- %s\n", verdict.c_str());
    owner->Stop();
    if (log->Lock())
        log->Quit();
    return 0;
}
