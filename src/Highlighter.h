#pragma once

#include "Matcher.h"
#include "StepBudget.h"

#include <TextView.h>

#include <functional>
#include <memory>
#include <vector>

// Paints every match of a query in the lines a text view draws, behind the text and under the selection, in
// the kit's warm highlight: while the Find window is open, the log shows each match in view at a glance.
//
// Only the lines drawn are matched, as they are drawn, and what that costs a frame is bounded whatever the
// query and the lines. Each line is charged what matching it could cost at worst (TMatcher::
// WorstStepsPerByte for each of its bytes) against a budget of kFrameSteps a frame (TStepBudget), a few
// milliseconds of RE2's slowest matching. A line the budget cannot pay for yet is drawn without its
// highlights, and the view is asked to draw again (`redraw`), a frame later, to take it up; a line that
// alone would cost more than a frame's budget (a costly expression over a long line) is never highlighted.
//
// The matches of the lines drawn lately are kept, kKeptLines of them, so that a frame that draws them again
// matches nothing: a log at rest, or one that moves a few lines a frame, costs its highlights once. A line
// is known again by its number, its length and its first and last bytes, which is enough for a log, whose
// lines never change once written, and for the lines a line map lists; a text changed in place needs a new
// highlighter.
//
// Threads: the window's thread of the view it decorates, while it draws.
class THighlighter : public kit::TextDecorator {
public:
    static constexpr int64 kFrameSteps = 1 << 20;
    // More than the lines a full-height view shows at the smallest text size.
    static constexpr int32 kKeptLines = 512;

    // Compiles the query, here (an expression may take a third of a second; the finder can compile it
    // elsewhere instead, see the next). Nothing is highlighted for an invalid query. `redraw` asks for the
    // view to be drawn again: without it, a line left for a later frame waits for the next draw there is.
    explicit THighlighter(const TFindQuery& query, std::function<void()> redraw = nullptr);
    // With a matcher compiled elsewhere (TFinder::TakeMatcher), which no other thread may match with: RE2
    // would have them share its caches, and the window wait for the other thread's.
    explicit THighlighter(std::shared_ptr<const TMatcher> matcher, std::function<void()> redraw = nullptr);
    ~THighlighter() override;

    const TFindQuery& Query() const { return fMatcher->Query(); }
    bool IsValid() const { return fMatcher->IsValid(); }

    void DecorateLine(int64 line, std::string_view text, std::vector<Decoration>* decorations) override;

private:
    struct Print {
        int64 length = -1;
        uint64 head = 0;
        uint64 tail = 0;
        bool operator==(const Print&) const = default;
    };
    struct Span {
        uint32 start;
        uint32 end;
    };
    // What a line drawn lately holds; lines go to a slot by their number.
    struct Kept {
        int64 line = -1;
        Print print;
        std::vector<Span> spans;
    };

    static Print PrintOf(std::string_view text);
    bool Match(int64 line, std::string_view text, const Print& print, Kept* kept);
    bool Afford(int64 steps);

    std::shared_ptr<const TMatcher> fMatcher;
    std::function<void()> fRedraw;
    TStepBudget fBudget;
    std::vector<Kept> fKept;
};
