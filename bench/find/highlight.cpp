// Every match in view highlighted, and the scroll bar marked, at ten million lines: a full-HD window laid out
// as the log window (the text view and its two bars, TSyslogView) showing ten million lines of the syslog
// corpus, with the highlighter and the marker the log window uses. It reports the median time of a frame
// that draws the whole window (the views' own work, into a target that only counts), for a plain word and an
// expression that each match once on every line ("Dec 22" and `Dec [0-9]+ [0-9:]+`):
//   - without highlights;
//   - with a decorator that hands the view one fixed highlight a line and matches nothing: what drawing the
//     highlights through the text view's decoration hook costs by itself;
//   - with the highlighter;
//   - with the highlighter and the bar's marks, in every bucket, as the finder's count of such a query has
//   it;
// in three kinds of frames:
//   - at rest: the same lines drawn again, frame after frame, as the other frame benchmarks draw them;
//   - three lines on each frame: the log following a stream of lines, or the wheel;
//   - a page on each frame: every line new to the highlighter, as paging or a flood brings.
// The frames that move come a frame interval apart, as a window paints them (what the highlighter may spend
// is a frame's worth a frame), and so come with the caches cooled. Between frames the highlighters match
// ahead as the window's loop has them do while it has nothing else to do (THighlighter::MatchAhead), not
// timed as a frame; what that takes a frame is reported beside. The four take turns frame by frame, so
// that other work on the machine weighs on all alike.
// Target: a frame with highlights at most 1.2 x one without.
//
// bench_highlight_display, the same built over the X11 backend, draws the same frames into a window on the
// display ($DISPLAY; Xvfb in the results) as the window paints one: drawn, put on the screen, and sent, then
// timed to the server's answer to a request made after them (a round trip), so that what the server does
// to draw them counts too. Fewer frames at rest, which take milliseconds each there.
//
// Usage: bench_highlight [lines]   (default 10000000)
//        bench_highlight_display [lines]

#include "Corpus.h"
#include "Highlighter.h"
#include "LineBuckets.h"
#include "MatchMarker.h"
#include "Measure.h"
#include "View.h"
#include "ViewAccess.h"
#include "WindowAccess.h"

#include <Application.h>
#include <Look.h>
#include <ScrollBar.h>
#include <TextView.h>
#include <Window.h>
#include <WindowBackend.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::Now;

#ifdef KELVANE_BENCH_ON_DISPLAY
const bool kOnDisplay = true;
#else
const bool kOnDisplay = false;
#endif
const int kFramesAtRest = kOnDisplay ? 1000 : 20000;
const int kFramesMoving = 1000; // a frame interval apart
const double kFrameInterval = 1.0 / 60;

double Median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Counts what a frame draws, so that its cost is the views' own work; and reads each byte of text it is
// handed, as a target that draws it must. (One that does not would leave a line's bytes to be first read
// by whatever looks at them after the view, the highlighter here, and count their coming from memory as
// that one's cost.)
class CountingTarget : public kit::DrawTarget {
public:
    void SetClip(BRect) override { }
    void FillRect(BRect, rgb_color) override { fills++; }
    void StrokeLine(BPoint, BPoint, rgb_color) override { }
    void FillTriangle(BPoint, BPoint, BPoint, rgb_color) override { }
    void DrawString(const char* text, int32 length, BPoint, rgb_color) override
    {
        bytes += length;
        for (int32 i = 0; i < length; i++)
            sum += uint8(text[i]);
    }

    int64 frames = 0;
    int64 bytes = 0;
    int64 fills = 0;
    uint64 sum = 0;
};

// One highlight a line, the same on every line, found by no matching.
class FixedDecorator : public kit::TextDecorator {
public:
    void DecorateLine(int64, std::string_view text, std::vector<Decoration>* decorations) override
    {
        decorations->push_back(
            Decoration { 4, std::min<int64>(10, int64(text.size())), kit::look::kHighlight });
    }
};

struct Log {
    BWindow* window;
    TSyslogView* view;
    BTextView* text;
    TMatchMarker marker;

    Log(BWindow* window, TSyslogView* view)
        : window(window)
        , view(view)
        , text(view->fTextView)
        , marker(view->fTextView)
    {
    }
};

// How each frame moves the log before it is drawn: not at all, or some lines on.
enum class Motion { Rest, ThreeLines, Page };

const char* Name(Motion motion)
{
    switch (motion) {
    case Motion::Rest:
        return "at rest";
    case Motion::ThreeLines:
        return "three lines on each frame";
    case Motion::Page:
        return "a page on each frame";
    }
    return "";
}

// As the window paints, on a display: into its buffer, which goes on the screen, and on to the server,
// then a request that waits for the server's answer. Elsewhere, into the counting target (which counts
// what a frame draws on a display too, drawn again untimed).
void DrawFrame(BWindow* window, CountingTarget* counting, BRect bounds)
{
    BView* top = kit::WindowAccess::TopView(window);
    if (!kOnDisplay) {
        kit::ViewAccess::DrawTree(top, counting, bounds);
        return;
    }
    kit::WindowBackend* backend = kit::WindowAccess::Backend(window);
    kit::DrawTarget* target = backend->BeginPaint();
    kit::ViewAccess::DrawTree(top, target, bounds);
    backend->EndPaint(bounds);
    backend->Flush();
    BPoint pointer;
    uint32 buttons = 0;
    backend->GetPointer(&pointer, &buttons);
}

// What a frame is drawn with.
struct Setup {
    kit::TextDecorator* decorator;
    bool marks;
    THighlighter* highlighter; // that matches ahead between frames, if any
};

struct Times {
    std::vector<double> frames; // the median frame of each setup
    double ahead = 0; // the mean time a frame of matching ahead took, all setups together
};

// The median frame of each setup, the log moved before each round of them as `motion` says (not timed),
// from the middle of the log on. The setups take turns frame by frame, each first in turn, so that a change
// in the machine's pace, or the first frame after a move finding the text cold, weighs on all alike.
Times FrameTimes(Log& log, Motion motion, const std::vector<Setup>& setups, CountingTarget* targets)
{
    int64 lines = log.text->CountLines() - 1;
    log.text->ScrollToOffset(log.text->OffsetAt(lines / 2));
    int64 first = 0;
    int64 last = 0;
    log.text->GetVisibleLines(&first, &last);
    const int64 step = motion == Motion::Rest ? 0 : motion == Motion::ThreeLines ? 3 : last - first + 1;
    const int rounds = step == 0 ? kFramesAtRest : kFramesMoving;
    const size_t count = setups.size();
    std::vector<std::vector<double>> times(count);
    int64 bottom = last;
    BRect bounds = log.window->Bounds();
    double due = Now();
    double ahead = 0;
    for (int round = 0; round < rounds; round++) {
        if (step > 0) {
            due += kFrameInterval;
            std::this_thread::sleep_for(std::chrono::duration<double>(due - Now()));
            bottom = bottom + step < lines ? bottom + step : lines / 2;
            log.text->ScrollToOffset(log.text->OffsetAt(bottom));
        }
        for (size_t turn = 0; turn < count; turn++) {
            size_t k = (size_t(round) + turn) % count;
            log.text->SetDecorator(setups[k].decorator);
            log.view->fVScrollBar->SetMarker(setups[k].marks ? &log.marker : nullptr);
            double start = Now();
            DrawFrame(log.window, &targets[k], bounds);
            times[k].push_back(Now() - start);
            if (kOnDisplay)
                kit::ViewAccess::DrawTree(kit::WindowAccess::TopView(log.window), &targets[k], bounds);
            targets[k].frames++;
        }
        double aheadStart = Now();
        for (const Setup& setup : setups) {
            if (setup.highlighter != nullptr) {
                while (setup.highlighter->MatchAhead(*log.text)) { }
            }
        }
        ahead += Now() - aheadStart;
    }
    log.text->SetDecorator(nullptr);
    log.view->fVScrollBar->SetMarker(nullptr);
    Times result;
    for (const std::vector<double>& series : times)
        result.frames.push_back(Median(series));
    result.ahead = ahead / rounds;
    return result;
}

struct Figures {
    double without = 0;
    double fixed = 0; // one fixed highlight a line
    double with = 0; // the highlighter
    double marked = 0; // the highlighter and the marks
    int64 bytes = 0; // of text a frame draws
    int64 highlights = 0; // a frame draws
    double ahead = 0; // matching ahead, a frame, both highlighters together
};

Figures Measure(Log& log, Motion motion, const TFindQuery& query)
{
    FixedDecorator fixed;
    THighlighter highlighter(query);
    THighlighter another(query); // its own lines kept: drawing with the first keeps nothing for it
    std::vector<Setup> setups = { { nullptr, false, nullptr }, { &fixed, false, nullptr },
        { &highlighter, false, &highlighter }, { &another, true, &another } };
    CountingTarget targets[4];
    Times times = FrameTimes(log, motion, setups, targets);
    const std::vector<double>& medians = times.frames;
    Figures figures;
    figures.without = medians[0];
    figures.fixed = medians[1];
    figures.with = medians[2];
    figures.marked = medians[3];
    figures.bytes = targets[0].bytes / targets[0].frames;
    figures.highlights = (targets[2].fills - targets[0].fills) / targets[0].frames;
    figures.ahead = times.ahead;
    return figures;
}

const char* Verdict(bool met)
{
    return met ? "met" : "MISSED";
}

} // namespace

int main(int argc, char** argv)
{
    const int64 lines = argc > 1 ? atoll(argv[1]) : 10'000'000;
#ifdef KELVANE_BENCH_ON_DISPLAY
    BApplication application("application/x-vnd.kelvane-bench-highlight");
#endif
    BWindow* window = new BWindow(BRect(0, 0, 1919, 1079), "bench", B_DOCUMENT_WINDOW, 0);
    auto* view = new TSyslogView(window->Bounds());
    window->Lock();
    window->AddChild(view);
    if (kOnDisplay) {
        // Mapped by its own thread; from then on the frames here are the only ones drawn, the window locked.
        window->Show();
        window->Unlock();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        window->Lock();
    }
    Log log(window, view);
    double filling = Now();
    std::string line;
    TLineBuckets everyLine;
    for (int64 i = 0; i < lines; i++) {
        bench::Corpus::Line(i, line);
        line += '\n';
        log.text->Insert(log.text->TextLength(), line.data(), int32(line.size()));
        everyLine.Mark(i);
    }
    log.marker.SetLines(everyLine);
    printf(
        "log: %lld lines of the corpus, %.0f MB, filled in %.1f s; a full-HD window, the text view and its "
        "two bars, drawn %s\n\n",
        static_cast<long long>(lines), double(log.text->TextLength()) / 1e6, Now() - filling,
        kOnDisplay ? "on the display, to the server's answer" : "into a target that only counts");

    const TFindQuery queries[] = {
        { "Dec 22", false, false },
        { "Dec [0-9]+ [0-9:]+", false, true },
    };
    printf("| query | frame | without, µs | one fixed highlight a line, µs | × | highlights, µs | × | and "
           "marks, µs | × | highlights drawn | matching ahead between frames, µs |\n");
    printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    std::vector<std::string> verdicts;
    int64 bytes = 0;
    for (const TFindQuery& query : queries) {
        for (Motion motion : { Motion::Rest, Motion::ThreeLines, Motion::Page }) {
            Figures figures = Measure(log, motion, query);
            double ratio = figures.with / figures.without;
            printf("| `%s` | %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %lld | %.2f |\n",
                query.text.c_str(), Name(motion), figures.without * 1e6, figures.fixed * 1e6,
                figures.fixed / figures.without, figures.with * 1e6, ratio, figures.marked * 1e6,
                figures.marked / figures.without, static_cast<long long>(figures.highlights),
                figures.ahead * 1e6);
            bytes = figures.bytes;
            char verdict[160];
            snprintf(verdict, sizeof verdict, "%s: `%s`, %s: %.2f × (target 1.2 ×)", Verdict(ratio <= 1.2),
                query.text.c_str(), Name(motion), ratio);
            verdicts.push_back(verdict);
        }
    }
    printf("\na frame draws %lld bytes of text\n\n", static_cast<long long>(bytes));
    for (const std::string& verdict : verdicts)
        printf("- %s\n", verdict.c_str());
    window->Quit();
    return 0;
}
