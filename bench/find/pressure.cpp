// The finder under pressure: a costly expression over long lines that a sender controls, a burst of lines
// into a standing search, and an expression that takes long to compile. It reports, with the log window and
// the finder the program uses (on a display that shows nothing):
//   - abandoning a costly search: `(?:.{0,100}){10}Q` counting 200,000 lines of 1,400 random printable
//     bytes, given up for a search of a short text; how long until that one's answer comes, against the same
//     answer while nothing else runs;
//   - letting the finder go while it counts (what the window's thread waits), and until its threads end;
//   - the longest gap between the log window's frames while lines arrive and the costly search counts, and
//     across clearing the field, against the same window with no search; then the same with the Find window
//     shown, every match in view highlighted: for the costly search, whose lines each cost more than a
//     frame's budget to match, and for `(?:.{0,7}){10}Q`, whose lines each cost about a frame's budget;
//   - closing the window while the costly search counts: until the application's Run returns;
//   - an expression a thousand Unicode classes long: until its outcome, against one compile of it;
//   - a search of `seq=` standing while 200,000 lines come in a burst: how long after the last line the
//     count is complete, with nothing more arriving.
// Targets: an abandon within 50 ms; no wait on the window's thread; frames never 50 ms apart, highlighting or
// not; closing within
// 150 ms; one compile; the count complete within 200 ms of the last line.
//
// Usage: bench_find_pressure [lines]   (default 200000)

#include "FindCoordinator.h"
#include "FindMessages.h"
#include "Finder.h"
#include "HeadlessWindow.h"
#include "Measure.h"
#include "MessageInbox.h"
#include "Syslog.h"
#include "View.h"
#include "Window.h"

#include <AppDefs.h>
#include <Application.h>
#include <Message.h>
#include <TextView.h>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::Now;

const char* const kCostly = "(?:.{0,100}){10}Q";
// A line of it costs about a frame's budget of the highlighter (THighlighter::kFrameSteps) at worst.
const char* const kFrameCostly = "(?:.{0,7}){10}Q";
const char* const kLongCompile = "\\pL{1000}";
const int kRepeats = 5;
const int kBurst = 200'000;

void Sleep(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

std::vector<std::string> RandomLines(int64 count)
{
    std::mt19937 random(20);
    std::uniform_int_distribution<int> printable(' ', '~');
    std::vector<std::string> lines(static_cast<size_t>(count));
    for (std::string& line : lines) {
        line.resize(1400);
        for (char& c : line)
            c = char(printable(random));
    }
    return lines;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Max(const std::vector<double>& values)
{
    return *std::max_element(values.begin(), values.end());
}

// The process's threads whose names start so.
int CountThreads(const std::string& prefix)
{
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return -1;
    while (dirent* entry = readdir(tasks)) {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name) && name.compare(0, prefix.size(), prefix) == 0)
            count++;
    }
    closedir(tasks);
    return count;
}

int CountFinderThreads()
{
    return CountThreads("finder") + CountThreads("find worker");
}

// Waits for `probe` with up to a minute's patience, polling every `step` seconds; the time it took, or -1.
double WaitFor(const std::function<bool()>& probe, double step = 0.0005)
{
    double start = Now();
    while (Now() - start < 60) {
        if (probe())
            return Now() - start;
        Sleep(step);
    }
    return -1;
}

BMessage Result(kit::test::MessageInbox& inbox, int64 generation)
{
    BMessage found;
    inbox.WaitFor(
        MSG_FIND_RESULT, generation, [](const BMessage&) { return true; }, std::chrono::seconds(60), &found);
    return found;
}

TFindRequest Request(const char* text, bool regex)
{
    TFindRequest request;
    request.query = TFindQuery { text, true, regex };
    return request;
}

struct FinderFigures {
    std::vector<double> abandons;
    double quiet = 0; // the same answer with nothing running
    double letGo = 0; // ~TFinder on the calling thread
    double threadsEnd = 0; // until the finder's threads are gone
    double longCompile = 0;
    double oneCompile = 0;
    bool longCompileRefused = false;
};

FinderFigures MeasureFinder(const std::vector<std::string>& lines)
{
    BTextView log(BRect(0, 0, 99, 99), "log", BRect(0, 0, 99, 99), 0, 0);
    for (const std::string& line : lines)
        log.Insert(log.TextLength(), (line + "\n").c_str(), int32(line.size() + 1));
    BTextView shortText(BRect(0, 0, 99, 99), "short", BRect(0, 0, 99, 99), 0, 0);
    shortText.Insert(0, "a short text\n", 13);
    auto* inbox = new kit::test::MessageInbox;
    FinderFigures figures;

    auto finder = std::make_unique<TFinder>(inbox);
    std::vector<double> quiet;
    for (int r = 0; r < kRepeats; r++) {
        double start = Now();
        Result(*inbox, finder->Find(shortText.Snapshot(), Request(r % 2 ? "short" : "text", false)));
        quiet.push_back(Now() - start);
    }
    figures.quiet = Median(quiet);
    for (int r = 0; r < kRepeats; r++) {
        Result(*inbox, finder->Find(log.Snapshot(), Request(kCostly, true))); // then it counts
        Sleep(0.5);
        double start = Now();
        Result(*inbox, finder->Find(shortText.Snapshot(), Request(r % 2 ? "short" : "text", false)));
        figures.abandons.push_back(Now() - start);
    }

    Result(*inbox, finder->Find(log.Snapshot(), Request(kCostly, true)));
    Sleep(0.5);
    double start = Now();
    finder.reset();
    figures.letGo = Now() - start;
    figures.threadsEnd = WaitFor([] { return CountFinderThreads() == 0; }) + figures.letGo;

    double compileStart = Now();
    TMatcher alone(TFindQuery { kLongCompile, true, true });
    figures.oneCompile = Now() - compileStart;
    inbox->Stop();
    inbox = new kit::test::MessageInbox; // the new finder's generations start again
    finder = std::make_unique<TFinder>(inbox);
    start = Now();
    BMessage outcome = Result(*inbox, finder->Find(shortText.Snapshot(), Request(kLongCompile, true)));
    figures.longCompile = Now() - start;
    figures.longCompileRefused = TFindResult::FromMessage(outcome).outOfMemory;
    finder.reset();
    inbox->Stop();
    return figures;
}

// The log window on the headless display, with an application running it so that it can close as the
// program's does.
class Program {
public:
    Program()
    {
        fApplication = new BApplication("application/x-vnd.kelvane-bench");
        fWindow = new TSyslogWindow(BRect(10, 175, 900, 800));
        fWindow->Show();
        fRunner = std::thread([this] { fApplication->Run(); });
    }

    ~Program()
    {
        if (fRunner.joinable()) {
            fWindow->PostMessage(B_QUIT_REQUESTED);
            fRunner.join();
        }
        delete fApplication;
    }

    void Post(const std::string& line)
    {
        BMessage message(MSG_SYSLOG_LINE);
        message.AddString("log", line);
        fWindow->PostMessage(&message);
    }

    void Find(const char* text, bool regex)
    {
        BMessage find = TFindCommand { TFindQuery { text, true, regex }, 0 }.ToMessage();
        fWindow->PostMessage(&find);
    }

    template <typename Probe> auto Locked(Probe probe)
    {
        fWindow->Lock();
        auto value = probe();
        fWindow->Unlock();
        return value;
    }

    int64 Length()
    {
        return Locked([&] { return fWindow->fView->fTextView->TextLength(); });
    }

    TFindStatus Status()
    {
        return Locked([&] { return fWindow->fFind->Status(); });
    }

    // As Ctrl+F does: with the Find window shown, the matches in view are highlighted.
    void ShowFindWindow()
    {
        Locked([&] { return fWindow->fFind->ShowFindWindow(); });
    }

    int32 Paints() { return kit::test::HeadlessWindow::Of(fWindow)->PaintCount(); }

    // As End does: the log shows each line that arrives, which a found match had it hold back from.
    void Follow()
    {
        Locked([&] {
            fWindow->fView->fTextView->SetFollowing(true);
            return true;
        });
    }

    // The longest time between two frames over `seconds` (and on to the next frame, however long that takes),
    // while a line arrives every millisecond.
    double LongestGap(double seconds, const std::function<void()>& during = nullptr)
    {
        std::atomic<bool> stop { false };
        std::thread sender([&] {
            for (int i = 0; !stop; i++) {
                Post("<13>Dec 22 10:00:00 r1 kernel: a line while searching " + std::to_string(i));
                Sleep(0.001);
            }
        });
        double longest = 0;
        int32 paints = Paints();
        double last = Now();
        double start = last;
        bool done = false;
        for (bool painted = false; Now() - start < seconds || (!painted && Now() - start < 60);) {
            painted = false;
            if (!done && during != nullptr && Now() - start >= seconds / 3) {
                during();
                done = true;
            }
            int32 now = Paints();
            if (now != paints) {
                paints = now;
                painted = true;
                longest = std::max(longest, Now() - last);
                last = Now();
            }
            Sleep(0.0002);
        }
        stop = true;
        sender.join();
        return longest;
    }

    // Closes the window as its close button does; the time until the application's Run has returned.
    double Close()
    {
        double start = Now();
        fWindow->PostMessage(B_QUIT_REQUESTED);
        fRunner.join();
        return Now() - start;
    }

private:
    BApplication* fApplication;
    TSyslogWindow* fWindow;
    std::thread fRunner;
};

struct WindowFigures {
    double burstDelay = -1; // after the last line is in, until the count is complete; -1: never
    int64 burstTotal = 0;
    double idleGap = 0;
    double costlyGap = 0;
    double clearGap = 0;
    double costlyShownGap = 0; // the Find window shown
    double frameCostlyShownGap = 0;
    double quietClose = 0;
    double costlyClose = 0;
};

// A standing search of `seq=` on an empty log, then a burst: when the last line is in, and when the count
// is complete, with nothing more arriving.
void MeasureBurst(WindowFigures* figures)
{
    Program program;
    program.Find("seq=", false);
    WaitFor([&] { return program.Status().searched; });
    int64 expected = program.Length();
    for (int i = 0; i < kBurst; i++) {
        std::string line = "<13>Dec 22 10:00:00 r1 app: a line of a burst seq=" + std::to_string(i);
        expected += int64(line.size()) + 1;
        program.Post(line);
    }
    WaitFor([&] { return program.Length() >= expected; }, 0.001);
    double in = Now();
    auto complete = [&] {
        TFindStatus status = program.Status();
        figures->burstTotal = status.total;
        return status.complete && status.total == kBurst;
    };
    while (!complete() && Now() - in < 5)
        Sleep(0.001);
    if (complete())
        figures->burstDelay = Now() - in;
    figures->quietClose = program.Close();
}

// The costly search over a log of long lines while more arrive, then the field cleared, then the window
// closed while the search counts.
void MeasureCostly(const std::vector<std::string>& lines, WindowFigures* figures)
{
    Program program;
    int64 expected = program.Length();
    for (const std::string& line : lines) {
        expected += int64(line.size()) + 1;
        program.Post(line);
    }
    WaitFor([&] { return program.Length() >= expected; }, 0.01);
    figures->idleGap = program.LongestGap(2);
    program.Find(kCostly, true);
    WaitFor([&] { return program.Status().searched; });
    program.Follow();
    figures->costlyGap = program.LongestGap(3);
    figures->clearGap = program.LongestGap(3, [&] { program.Find("", false); });
    program.ShowFindWindow();
    program.Find(kCostly, true);
    WaitFor([&] { return program.Status().searched; });
    program.Follow();
    figures->costlyShownGap = program.LongestGap(3);
    program.Find("", false);
    WaitFor([&] { return !program.Status().searched; });
    program.Find(kFrameCostly, true);
    WaitFor([&] { return program.Status().searched; });
    program.Follow();
    figures->frameCostlyShownGap = program.LongestGap(3);
    program.Find(kCostly, true);
    WaitFor([&] { return program.Status().searched; });
    Sleep(0.5);
    figures->costlyClose = program.Close();
}

const char* Verdict(bool met)
{
    return met ? "met" : "MISSED";
}

double Ms(double seconds)
{
    return seconds * 1e3;
}

} // namespace

int main(int argc, char** argv)
{
    int64 count = argc > 1 ? atoll(argv[1]) : 200'000;
    std::vector<std::string> lines = RandomLines(count);
    printf("fixture: %lld lines of 1400 random printable bytes, the expression %s; %u cores\n\n",
        static_cast<long long>(count), kCostly, std::thread::hardware_concurrency());

    FinderFigures finder = MeasureFinder(lines);
    WindowFigures window;
    MeasureBurst(&window);
    MeasureCostly(lines, &window);

    printf("| what | ms | against |\n|---|---|---|\n");
    printf("| abandoning the costly count for a short search, median (max) | %.1f (%.1f) | %.1f × the short "
           "search "
           "alone (%.2f ms) |\n",
        Ms(Median(finder.abandons)), Ms(Max(finder.abandons)), Median(finder.abandons) / finder.quiet,
        Ms(finder.quiet));
    printf("| letting the finder go while it counts: the caller waits | %.2f | |\n", Ms(finder.letGo));
    printf("| ... until its threads have ended | %.1f | |\n", Ms(finder.threadsEnd));
    printf("| longest gap between frames, no search | %.1f | |\n", Ms(window.idleGap));
    printf("| ... while the costly search counts | %.1f | %.2f × no search |\n", Ms(window.costlyGap),
        window.costlyGap / window.idleGap);
    printf("| ... across clearing the field | %.1f | %.2f × no search |\n", Ms(window.clearGap),
        window.clearGap / window.idleGap);
    printf("| ... while the costly search counts, the Find window shown (highlights) | %.1f | %.2f × no "
           "search |\n",
        Ms(window.costlyShownGap), window.costlyShownGap / window.idleGap);
    printf("| ... while %s counts, the Find window shown | %.1f | %.2f × no search |\n", kFrameCostly,
        Ms(window.frameCostlyShownGap), window.frameCostlyShownGap / window.idleGap);
    printf("| closing the window, a cheap search standing | %.1f | |\n", Ms(window.quietClose));
    printf("| ... while the costly search counts | %.1f | %.2f × the cheap one |\n", Ms(window.costlyClose),
        window.costlyClose / window.quietClose);
    printf("| %s: until its outcome (%s) | %.1f | %.1f × one compile (%.1f ms) |\n", kLongCompile,
        finder.longCompileRefused ? "not enough memory" : "searched", Ms(finder.longCompile),
        finder.longCompile / finder.oneCompile, Ms(finder.oneCompile));
    if (window.burstDelay >= 0)
        printf("| the count complete after a burst of %d lines | %.1f | |\n", kBurst, Ms(window.burstDelay));
    else
        printf("| the count complete after a burst of %d lines | never (%lld counted after 5 s) | |\n",
            kBurst, static_cast<long long>(window.burstTotal));

    printf("\n- %s: an abandon within 50 ms: %.1f ms at most\n", Verdict(Max(finder.abandons) <= 0.050),
        Ms(Max(finder.abandons)));
    printf("- %s: letting the finder go waits for nothing: %.2f ms\n", Verdict(finder.letGo <= 0.001),
        Ms(finder.letGo));
    printf("- %s: frames never 50 ms apart while searching: %.1f ms, %.1f ms\n",
        Verdict(std::max(window.costlyGap, window.clearGap) <= 0.050), Ms(window.costlyGap),
        Ms(window.clearGap));
    printf("- %s: frames never 50 ms apart while highlighting: %.1f ms, %.1f ms\n",
        Verdict(std::max(window.costlyShownGap, window.frameCostlyShownGap) <= 0.050),
        Ms(window.costlyShownGap), Ms(window.frameCostlyShownGap));
    printf("- %s: closing within 150 ms while searching: %.1f ms\n", Verdict(window.costlyClose <= 0.150),
        Ms(window.costlyClose));
    printf("- %s: %s compiled once: %.1f compiles' time\n",
        Verdict(finder.longCompile / finder.oneCompile < 1.5), kLongCompile,
        finder.longCompile / finder.oneCompile);
    printf("- %s: the count complete within 200 ms of the last line: %s\n",
        Verdict(window.burstDelay >= 0 && window.burstDelay <= 0.200),
        window.burstDelay >= 0 ? (std::to_string(int(Ms(window.burstDelay))) + " ms").c_str() : "never");
    return 0;
}
