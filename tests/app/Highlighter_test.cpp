// The highlighter without a display: the matches it paints in a line, the lines it keeps, and what it may
// spend on matching in a frame; and the budget it spends from.

#include <gtest/gtest.h>

#include "Highlighter.h"
#include "Patience.h"
#include "StepBudget.h"

#include <Look.h>
#include <TextView.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Spans = std::vector<std::pair<int64, int64>>;

TFindQuery Plain(const char* text, bool matchCase = false)
{
    return TFindQuery { text, matchCase, false };
}

TFindQuery Regex(const char* text)
{
    return TFindQuery { text, false, true };
}

// What the highlighter paints behind line `line`, all of it in the highlight's colour.
Spans Decorate(THighlighter& highlighter, int64 line, const std::string& text)
{
    std::vector<kit::TextDecorator::Decoration> decorations;
    highlighter.DecorateLine(line, text, &decorations);
    Spans spans;
    for (const kit::TextDecorator::Decoration& decoration : decorations) {
        EXPECT_EQ(decoration.background, kit::look::kHighlight);
        spans.emplace_back(decoration.start, decoration.end);
    }
    return spans;
}

// A line of `bytes` that holds one match of CostlyQuery(), at its start.
std::string LineOf(int64 bytes)
{
    std::string line = "mark";
    line.resize(size_t(bytes), '.');
    return line;
}

// An expression whose every byte costs thousands of steps at worst, though it matches these lines at once.
TFindQuery CostlyQuery()
{
    return Regex("[a-z]{1000}|mark");
}

// The bytes of a line that costs `share` of a frame's budget.
int64 BytesCosting(double share)
{
    return int64(
        share * double(THighlighter::kFrameSteps) / double(TMatcher(CostlyQuery()).WorstStepsPerByte()));
}

} // namespace

TEST(StepBudget, SpendsAFramesWorthAndGetsItBackOverAFrame)
{
    TStepBudget budget(1000, 100);
    struct Step {
        const char* why;
        bigtime_t refill; // when the clock is read first; -1: not read
        int64 steps;
        bool spent;
        int64 left;
    };
    const Step steps[] = {
        { "full to begin with", -1, 600, true, 400 },
        { "more than is left", -1, 600, false, 400 },
        { "a frame later, full again", 1000, 600, true, 400 },
        { "half a frame later, half of it back", 1050, 0, true, 900 },
        { "a long idle gives back a frame's worth at most", 1'000'000'000, 1001, false, 1000 },
        { "a clock gone back gives nothing", 900, 1000, true, 0 },
        { "nothing back at the same time", 900, 1, false, 0 },
    };
    for (const Step& step : steps) {
        if (step.refill >= 0)
            budget.Refill(step.refill);
        EXPECT_EQ(budget.Spend(step.steps), step.spent) << step.why;
        EXPECT_EQ(budget.Left(), step.left) << step.why;
    }
}

TEST(Highlighter, HighlightsEveryMatchInTheLine)
{
    struct Case {
        const char* why;
        TFindQuery query;
        std::string line;
        Spans want;
    };
    const Case cases[] = {
        { "plain text, each match", Plain("down"), "ge-0/0/1 down, ge-0/0/2 down",
            { { 9, 13 }, { 24, 28 } } },
        { "plain text, another case", Plain("DOWN"), "link down", { { 5, 9 } } },
        { "the case must match", Plain("Down", true), "down Down", { { 5, 9 } } },
        { "an expression", Regex("ge-0/0/[0-9]+"), "ge-0/0/1 and ge-0/0/22", { { 0, 8 }, { 13, 22 } } },
        { "matches side by side", Plain("ab"), "ababab", { { 0, 2 }, { 2, 4 }, { 4, 6 } } },
        { "no match", Plain("up"), "link down", {} },
        { "an invalid expression, nothing", Regex("(a"), "(a", {} },
        { "an empty line", Plain("a"), "", {} },
    };
    for (const Case& c : cases) {
        THighlighter highlighter(c.query);
        EXPECT_EQ(Decorate(highlighter, 3, c.line), c.want) << c.why;
    }
}

// A line drawn again is not matched again; one that has changed is. Lines the frame's budget cannot pay for
// are drawn plain and the view asked to draw again, and a later frame highlights them.
TEST(Highlighter, KeepsWhatItMatchedAndSpendsAFramesBudgetAtMost)
{
    int32 redraws = 0;
    THighlighter highlighter(CostlyQuery(), [&] { redraws++; });
    const std::string line = LineOf(BytesCosting(0.6));
    const Spans mark = { { 0, 4 } };
    ASSERT_EQ(Decorate(highlighter, 0, line), mark);
    for (int32 i = 0; i < 10; i++)
        ASSERT_EQ(Decorate(highlighter, 0, line), mark) << "drawn again, the line was matched again";
    std::string changed = line;
    changed.replace(changed.size() - 4, 4, "mark");
    EXPECT_EQ(Decorate(highlighter, 0, changed),
        Spans({ { 0, 4 }, { int64(changed.size()) - 4, int64(changed.size()) } }));

    const int64 kLines = 10;
    int64 highlighted = 0;
    for (int64 i = 1; i <= kLines; i++)
        highlighted += Decorate(highlighter, i, line).empty() ? 0 : 1;
    EXPECT_LT(highlighted, kLines) << "a frame's budget paid for all of them";
    EXPECT_GT(redraws, 0);

    // Frame after frame, as the view is drawn again.
    auto deadline = std::chrono::steady_clock::now() + kPatienceDuration;
    for (highlighted = 0; highlighted < kLines && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        highlighted = 0;
        for (int64 i = 1; i <= kLines; i++)
            highlighted += Decorate(highlighter, i, line).empty() ? 0 : 1;
    }
    EXPECT_EQ(highlighted, kLines);
}

// A costly expression over a long line would take longer than a frame: the line goes plain, for good, and
// never has the view drawn again for it.
TEST(Highlighter, ALineTooCostlyForAFrameIsLeftPlain)
{
    int32 redraws = 0;
    THighlighter highlighter(CostlyQuery(), [&] { redraws++; });
    const std::string line = LineOf(BytesCosting(1.5));
    for (int32 frame = 0; frame < 3; frame++)
        EXPECT_EQ(Decorate(highlighter, 7, line), Spans()) << "frame " << frame;
    EXPECT_EQ(redraws, 0);
    EXPECT_EQ(Decorate(highlighter, 8, LineOf(BytesCosting(0.5))), Spans({ { 0, 4 } }));
}

// While the window has nothing else to do, the lines in view and a page either side are matched a turn at a
// time: drawn later, with the frame's budget spent, they are highlighted and nothing is drawn again for them;
// no line further off is matched. The turns end, and begin again when the view moves.
TEST(Highlighter, MatchesAheadTheLinesInViewAndAPageEitherSide)
{
    BTextView view(BRect(0, 0, 399, 99), "text", BRect(0, 0, 399, 99), B_FOLLOW_ALL_SIDES, 0);
    const std::string line = LineOf(BytesCosting(0.3)); // more than a turn may spend, less than a frame
    for (int i = 0; i < 300; i++)
        view.Insert(view.TextLength(), (line + "\n").data(), int32(line.size() + 1));
    view.ScrollToOffset(view.OffsetAt(150));
    int64 first = 0;
    int64 last = -1;
    view.GetVisibleLines(&first, &last);
    const int64 page = last - first + 1;
    ASSERT_GE(page, 3);

    int32 redraws = 0;
    THighlighter highlighter(CostlyQuery(), [&] { redraws++; });
    int32 turns = 0;
    while (highlighter.MatchAhead(view))
        ASSERT_LT(++turns, 1000) << "the turns never end";
    EXPECT_EQ(turns, 3 * page - 1) << "a line a turn, each costing more than a turn may spend, ending at a "
                                      "page either side";
    EXPECT_FALSE(highlighter.MatchAhead(view)) << "nothing more while the view stays";

    // A frame's budget spent on another line, as a frame that draws it would.
    ASSERT_EQ(Decorate(highlighter, 0, LineOf(BytesCosting(0.95))), Spans({ { 0, 4 } }));
    for (int64 i = first - page; i <= last + page; i++)
        EXPECT_EQ(Decorate(highlighter, i, line), Spans({ { 0, 4 } })) << "line " << i;
    EXPECT_EQ(redraws, 0);

    view.ScrollToOffset(view.OffsetAt(last + 3 * page));
    EXPECT_TRUE(highlighter.MatchAhead(view)) << "the view moved on: its lines are new";
}
