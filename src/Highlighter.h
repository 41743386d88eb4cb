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
// matches nothing: a log at rest costs its highlights once. While its window has nothing else to do, the
// highlighter matches ahead (MatchAhead): the lines in view not matched yet, then a page below and a page
// above them, a little at a time. The wheel, a page key or a frame put off until its time then bring lines
// already matched, and a frame that moves costs what one at rest does. A line
// is known again by its number, its length and its first and last bytes, which is enough for a log, whose
// lines never change once written, and for the lines a line map lists; a text changed in place needs a new
// highlighter.
//
// Threads: the window's thread of the view it decorates, while it draws.
class THighlighter : public kit::TextDecorator {
public:
    static constexpr int64 kFrameSteps = 1 << 20;
    // More than three times the lines a full-height view shows at the smallest text size: the lines in view
    // and a page on either side.
    static constexpr int32 kKeptLines = 2048; // a power of two
    // What one turn of matching ahead may cost at most: a fraction of a millisecond of RE2's slowest.
    static constexpr int64 kAheadSteps = kFrameSteps / 8;

    // Compiles the query, here (an expression may take a third of a second; the finder can compile it
    // elsewhere instead, see the next). Nothing is highlighted for an invalid query. `redraw` asks for the
    // view to be drawn again: without it, a line left for a later frame waits for the next draw there is.
    explicit THighlighter(const TFindQuery& query, std::function<void()> redraw = nullptr);
    // With a matcher compiled elsewhere (TFinder::TakeMatcher), which no other thread may match with: RE2
    // would have them share its caches, and the window wait for the other thread's.
    explicit THighlighter(std::shared_ptr<const TMatcher> matcher, std::function<void()> redraw = nullptr);
    ~THighlighter() override;

    const TFindQuery& Query() const { return fMatcher->Query(); }
    bool IsValid() const { return fValid; }

    void DecorateLine(int64 line, std::string_view text, std::vector<Decoration>* decorations) override;

    // One turn of matching ahead for `view`, the view it decorates, while its window has nothing else to do:
    // whether there is more to match. Reads the view's lines.
    bool MatchAhead(const BTextView& view);

private:
    // What a line is known again by. Lines too long for a uint32 are never kept.
    struct Print {
        uint64 head = 0;
        uint64 tail = 0;
        uint32 length = 0;
    };
    struct Span {
        uint32 start;
        uint32 end;
    };
    // What a line drawn lately holds, in one cache line: most lines have a match or two, and a frame that
    // draws them again reads nothing else. Lines go to a slot by their number.
    static constexpr int32 kSpansInSlot = 3;
    struct alignas(64) Kept {
        int64 line = -1;
        uint64 head = 0;
        uint64 tail = 0;
        uint32 length = 0;
        uint32 count = 0; // spans
        Span spans[kSpansInSlot];
        std::unique_ptr<Span[]> more; // those past kSpansInSlot

        bool Holds(int64 number, const Print& print) const
        {
            return line == number && length == print.length && head == print.head && tail == print.tail;
        }
    };
    static_assert(sizeof(Kept) == 64);

    static Print PrintOf(std::string_view text);
    bool MatchCaught(int64 line, std::string_view text, const Print& print, Kept* kept);
    bool Match(int64 line, std::string_view text, const Print& print, Kept* kept);
    void MatchUnbudgeted(int64 line, std::string_view text, const Print& print, Kept* kept);
    static bool MakeRoom(std::vector<Decoration>* decorations, uint32 more);
    bool Afford(int64 steps);
    // Matches `line` ahead unless it is kept, from what is left of `steps`.
    enum class Ahead { Kept, OutOfSteps, Failed };
    Ahead MatchLineAhead(const BTextView& view, int64 line, int64* steps);

    std::shared_ptr<const TMatcher> fMatcher;
    bool fValid; // the matcher's, kept at hand for every line drawn
    std::function<void()> fRedraw;
    TStepBudget fBudget;
    std::vector<Kept> fKept;
    std::vector<Span> fFound; // a line's, while it is matched
    // The lines in view, and the text's, when matching ahead last ran to its end: until the view shows
    // others, or the text grows into the page below, there is nothing more to match.
    int64 fAheadFirst = -1;
    int64 fAheadLast = -1;
    int64 fAheadLines = -1;
    int64 fAheadSeenLines = -1; // the text's lines at the last turn
};
