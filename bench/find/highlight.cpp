// Every match in view highlighted, and the scroll bar marked, at ten million lines: a full-HD window laid out
// as the log window (the text view and its two bars, TSyslogView) showing ten million lines of the syslog
// corpus, with the highlighter and the marker the log window uses. It reports the median time of a frame
// that draws the whole window (the views' own work, into a target that only counts): without highlights,
// with them, and with them and the bar's marks, for a plain word and an expression that each match once on
// every line ("Dec 22" and `Dec [0-9]+ [0-9:]+`), the bar marked in every bucket as the finder's count of
// them has it:
//   - at rest: the same lines drawn again, as a log that waits, or a frame that draws a selection;
//   - three lines on each frame: the log following a stream of lines, or the wheel;
//   - a page on each frame: every line new to the highlighter, as paging or a flood brings.
// Frames come a frame interval apart, as a window paints them (the highlighter's budget is a frame's worth
// a frame), and the three kinds take turns, so that other work on the machine weighs on all alike.
// Target: a frame with highlights at most 1.2 x one without (at rest and three lines on; a page on is
// reported beside them).
//
// Usage: bench_highlight [lines]   (default 10000000)

#include "Corpus.h"
#include "Highlighter.h"
#include "LineBuckets.h"
#include "MatchMarker.h"
#include "View.h"
#include "ViewAccess.h"
#include "WindowAccess.h"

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

const int kRounds = 3;
const int kFrames = 300;
const double kFrameInterval = 1.0 / 60;

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Counts what a frame draws, so that its cost is the views' own work.
class CountingTarget : public kit::DrawTarget {
public:
    void SetClip(BRect) override { }
    void FillRect(BRect, rgb_color) override { fills++; }
    void StrokeLine(BPoint, BPoint, rgb_color) override { }
    void FillTriangle(BPoint, BPoint, BPoint, rgb_color) override { }
    void DrawString(const char*, int32 length, BPoint, rgb_color) override { bytes += length; }

    int64 bytes = 0;
    int64 fills = 0;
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

// How each frame moves the log before it is drawn: not at all, or this many lines on.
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

// The median frame, the log moved before each as `motion` says (not timed), from the middle of the log on.
double FrameTime(Log& log, Motion motion, THighlighter* highlighter, bool marks, CountingTarget* target)
{
    log.text->SetDecorator(highlighter);
    log.view->fVScrollBar->SetMarker(marks ? &log.marker : nullptr);
    int64 first = 0;
    int64 last = 0;
    int64 lines = log.text->CountLines() - 1;
    log.text->ScrollToOffset(log.text->OffsetAt(lines / 2));
    log.text->GetVisibleLines(&first, &last);
    const int64 step = motion == Motion::Rest ? 0 : motion == Motion::ThreeLines ? 3 : last - first + 1;
    int64 bottom = last;
    std::vector<double> times;
    times.reserve(kFrames);
    BRect bounds = log.window->Bounds();
    double due = Now();
    for (int i = 0; i < kFrames; i++) {
        due += kFrameInterval;
        std::this_thread::sleep_for(std::chrono::duration<double>(due - Now()));
        if (step > 0) {
            bottom = bottom + step < lines ? bottom + step : lines / 2;
            log.text->ScrollToOffset(log.text->OffsetAt(bottom));
        }
        double start = Now();
        kit::ViewAccess::DrawTree(kit::WindowAccess::TopView(log.window), target, bounds);
        times.push_back(Now() - start);
    }
    return Median(times);
}

struct Figures {
    double without = 0;
    double with = 0; // highlights
    double marked = 0; // highlights and marks
    int64 bytes = 0; // of text a frame draws
    int64 highlights = 0; // a frame draws
};

Figures Measure(Log& log, Motion motion, const TFindQuery& query)
{
    std::vector<double> without;
    std::vector<double> with;
    std::vector<double> marked;
    Figures figures;
    for (int round = 0; round < kRounds; round++) {
        CountingTarget plain;
        without.push_back(FrameTime(log, motion, nullptr, false, &plain));
        CountingTarget highlighted;
        {
            THighlighter highlighter(query); // new each time: nothing kept from the last
            with.push_back(FrameTime(log, motion, &highlighter, false, &highlighted));
            log.text->SetDecorator(nullptr);
        }
        {
            THighlighter highlighter(query);
            CountingTarget both;
            marked.push_back(FrameTime(log, motion, &highlighter, true, &both));
            log.text->SetDecorator(nullptr);
        }
        figures.bytes = plain.bytes / kFrames;
        figures.highlights = (highlighted.fills - plain.fills) / kFrames;
    }
    figures.without = Median(without);
    figures.with = Median(with);
    figures.marked = Median(marked);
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
    BWindow* window = new BWindow(BRect(0, 0, 1919, 1079), "bench", B_DOCUMENT_WINDOW, 0);
    auto* view = new TSyslogView(window->Bounds());
    window->Lock();
    window->AddChild(view);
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
    printf("log: %lld lines of the corpus, %.0f MB, filled in %.1f s; a full-HD window, %s\n\n",
        static_cast<long long>(lines), double(log.text->TextLength()) / 1e6, Now() - filling,
        "the text view and its two bars");

    const TFindQuery queries[] = {
        { "Dec 22", false, false },
        { "Dec [0-9]+ [0-9:]+", false, true },
    };
    printf("| query | frame | without, µs | highlights, µs | × | and marks, µs | × | text drawn | highlights "
           "drawn |\n");
    printf("|---|---|---|---|---|---|---|---|---|\n");
    std::vector<std::string> verdicts;
    for (const TFindQuery& query : queries) {
        for (Motion motion : { Motion::Rest, Motion::ThreeLines, Motion::Page }) {
            Figures figures = Measure(log, motion, query);
            double ratio = figures.with / figures.without;
            printf("| `%s` | %s | %.2f | %.2f | %.2f | %.2f | %.2f | %lld B | %lld |\n", query.text.c_str(),
                Name(motion), figures.without * 1e6, figures.with * 1e6, ratio, figures.marked * 1e6,
                figures.marked / figures.without, static_cast<long long>(figures.bytes),
                static_cast<long long>(figures.highlights));
            if (motion != Motion::Page) {
                char verdict[160];
                snprintf(verdict, sizeof verdict, "%s: `%s`, %s: %.2f × (target 1.2 ×)",
                    Verdict(ratio <= 1.2), query.text.c_str(), Name(motion), ratio);
                verdicts.push_back(verdict);
            }
        }
    }
    printf("\n");
    for (const std::string& verdict : verdicts)
        printf("- %s\n", verdict.c_str());
    window->Quit();
    return 0;
}
