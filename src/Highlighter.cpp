#include "Highlighter.h"

#include <Look.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// About 60 frames a second, as windows paint.
const bigtime_t kFrameInterval = 16'667;

} // namespace

THighlighter::THighlighter(const TFindQuery& query, std::function<void()> redraw)
    : THighlighter(std::make_shared<const TMatcher>(query), std::move(redraw))
{
}

THighlighter::THighlighter(std::shared_ptr<const TMatcher> matcher, std::function<void()> redraw)
    : fMatcher(std::move(matcher))
    , fValid(fMatcher->IsValid())
    , fRedraw(std::move(redraw))
    , fBudget(kFrameSteps, kFrameInterval)
    , fKept(size_t(kKeptLines))
{
}

THighlighter::~THighlighter() = default;

// Reads of a fixed size for all but the shortest lines, which the compiler makes a load each.
inline THighlighter::Print THighlighter::PrintOf(std::string_view text)
{
    Print print;
    print.length = uint32(text.size());
    if (text.size() >= sizeof print.head) {
        memcpy(&print.head, text.data(), sizeof print.head);
        memcpy(&print.tail, text.data() + text.size() - sizeof print.tail, sizeof print.tail);
    } else {
        memcpy(&print.head, text.data(), text.size());
    }
    return print;
}

// A line drawn before costs a look at its slot and its first and last bytes. Matching or more room for the
// decorations may find no memory at all (std::bad_alloc): the line is then drawn without its highlights
// rather than the frame lost, and matched again the next time.
void THighlighter::DecorateLine(int64 line, std::string_view text, std::vector<Decoration>* decorations)
{
    if (!fValid || text.empty() || line < 0 || text.size() > UINT32_MAX)
        return;
    Kept& kept = fKept[size_t(line) & size_t(kKeptLines - 1)];
    // A view draws its lines in order, and a frame that moves finds the slots cold: the next ones are on
    // their way while this line and the next are drawn.
    __builtin_prefetch(&fKept[size_t(line + 2) & size_t(kKeptLines - 1)]);
    Print print = PrintOf(text);
    if (!kept.Holds(line, print) && !MatchCaught(line, text, print, &kept))
        return;
    if (decorations->capacity() - decorations->size() < kept.count && !MakeRoom(decorations, kept.count))
        return;
    uint32 inSlot = std::min<uint32>(kept.count, uint32(kSpansInSlot));
    for (uint32 i = 0; i < inSlot; i++)
        decorations->push_back(Decoration { kept.spans[i].start, kept.spans[i].end, kit::look::kHighlight });
    for (uint32 i = inSlot; i < kept.count; i++) {
        const Span& span = kept.more[i - inSlot];
        decorations->push_back(Decoration { span.start, span.end, kit::look::kHighlight });
    }
}

bool THighlighter::MatchCaught(int64 line, std::string_view text, const Print& print, Kept* kept)
{
    try {
        return Match(line, text, print, kept);
    } catch (const std::bad_alloc&) {
        kept->line = -1;
        return false;
    }
}

bool THighlighter::MakeRoom(std::vector<Decoration>* decorations, uint32 more)
{
    try {
        decorations->reserve(decorations->size() + more);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// False when the budget cannot pay for the line yet: it is left for a later frame, which is asked for. A
// line too costly for any frame is kept with no matches, and never asks again.
bool THighlighter::Match(int64 line, std::string_view text, const Print& print, Kept* kept)
{
    int64 cost = fMatcher->WorstStepsPerByte() * int64(text.size());
    if (cost <= fBudget.StepsAFrame() && !Afford(cost)) {
        if (fRedraw)
            fRedraw();
        return false;
    }
    MatchUnbudgeted(line, text, print, kept);
    return true;
}

// What the line's cost allows: its matches, or none for a line no frame's budget could pay for.
void THighlighter::MatchUnbudgeted(int64 line, std::string_view text, const Print& print, Kept* kept)
{
    bool affordable = fMatcher->WorstStepsPerByte() * int64(text.size()) <= fBudget.StepsAFrame();
    kept->line = -1;
    fFound.clear();
    // Within a frame's budget, a line is shorter than a uint32 can count.
    size_t start = 0;
    size_t end = 0;
    for (size_t from = 0; affordable && from <= text.size() && fMatcher->FindFirst(text, from, &start, &end);
         from = end)
        fFound.push_back(Span { uint32(start), uint32(end) });
    kept->more.reset();
    if (fFound.size() > size_t(kSpansInSlot))
        kept->more = std::make_unique<Span[]>(fFound.size() - kSpansInSlot);
    for (size_t i = 0; i < fFound.size(); i++)
        (i < size_t(kSpansInSlot) ? kept->spans[i] : kept->more[i - kSpansInSlot]) = fFound[i];
    kept->count = uint32(fFound.size());
    kept->line = line;
    kept->head = print.head;
    kept->tail = print.tail;
    kept->length = print.length;
}

// The lines in view first (a frame put off until its time may be about to draw them), then a line below and
// a line above in turn, outwards: the wheel moves either way. Each turn matches one line at least, however
// costly, so that the turns come to an end; lines the budget of a frame could never pay for are kept with no
// matches, as drawing them would.
bool THighlighter::MatchAhead(const BTextView& view)
{
    int64 first = 0;
    int64 last = -1;
    view.GetVisibleLines(&first, &last);
    const int64 lines = view.CountLines();
    const int64 page = last - first + 1;
    const bool grew = lines != fAheadSeenLines;
    fAheadSeenLines = lines;
    // Lines matched ahead must not take each other's slots, or the turns would never end.
    if (!fValid || last < first || page > kKeptLines / 2)
        return false;
    const int64 around = std::min(page, (kKeptLines - page) / 2);
    // What a view that shows the end of a growing text draws next is not there yet.
    if (grew && last + 2 >= lines)
        return false;
    if (first == fAheadFirst && last == fAheadLast
        && (lines == fAheadLines || last + around + 1 < fAheadLines))
        return false;
    int64 steps = kAheadSteps;
    auto ahead = [&](int64 line) { return MatchLineAhead(view, line, &steps); };
    for (int64 line = first; line <= last; line++) {
        if (Ahead result = ahead(line); result != Ahead::Kept)
            return result == Ahead::OutOfSteps;
    }
    for (int64 away = 1; away <= around; away++) {
        for (int64 line : { last + away, first - away }) {
            if (line < 0 || line >= lines)
                continue;
            if (Ahead result = ahead(line); result != Ahead::Kept)
                return result == Ahead::OutOfSteps;
        }
    }
    fAheadFirst = first;
    fAheadLast = last;
    fAheadLines = lines;
    return false;
}

// Memory that cannot be had ends the turns until the window next has nothing to do.
THighlighter::Ahead THighlighter::MatchLineAhead(const BTextView& view, int64 line, int64* steps)
{
    Kept& kept = fKept[size_t(line) & size_t(kKeptLines - 1)];
    if (kept.line == line)
        return Ahead::Kept;
    std::string_view text = view.Line(line);
    if (text.empty() || text.size() > UINT32_MAX)
        return Ahead::Kept;
    int64 cost = fMatcher->WorstStepsPerByte() * int64(text.size());
    // One never affordable is kept with no matches, at no cost.
    if (cost <= fBudget.StepsAFrame()) {
        if (cost > *steps && *steps < kAheadSteps)
            return Ahead::OutOfSteps;
        *steps = std::max<int64>(*steps - cost, 0);
    }
    try {
        MatchUnbudgeted(line, text, PrintOf(text), &kept);
    } catch (const std::bad_alloc&) {
        kept.line = -1;
        return Ahead::Failed;
    }
    return Ahead::Kept;
}

// The clock is read only when what is left falls short.
bool THighlighter::Afford(int64 steps)
{
    if (fBudget.Spend(steps))
        return true;
    fBudget.Refill(system_time());
    return fBudget.Spend(steps);
}
