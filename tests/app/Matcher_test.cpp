// The matching itself: plain text and expressions, case, line ends, the last line, empty text.

#include <gtest/gtest.h>

#include "ExpressionBudget.h"
#include "Matcher.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// Runs tables of queries against short texts and checks the byte offsets, counts, refusals and
// memory use that come back. Two helpers build the queries, differing only in whether the text is
// taken as an expression, and a small record holds the expected result. The first three tests
// build a fresh matcher per row and name the row in their failure messages. The last one instead
// keeps twenty sets of matchers alive together and watches one shared budget, so it compares
// against the amount taken when it began.
struct Found {
    bool found;
    size_t start;
    size_t end;
};

// Case is ignored unless the caller passes true, so "ge-0/0/1" also finds "GE-0/0/1".
TFindQuery Plain(const char* text, bool matchCase = false)
{
    return TFindQuery { text, matchCase, false };
}

TFindQuery Regex(const char* text, bool matchCase = false)
{
    return TFindQuery { text, matchCase, true };
}

} // namespace

// Offsets count from the start of the whole text, not from the line or from `from`, and `end` is
// one past the last byte matched.
TEST(Matcher, FindsTheFirstMatchFromAnOffset)
{
    // The lines start at 0, 13, 32 and 52, and the text ends at 70. The interface names start at
    // 18, 37 and 62, so changing any earlier byte shifts the expected offsets below.
    const std::string log = "<13> eth0 up\n<13> GE-0/0/1 down\n<13> ge-0/0/12 down\nlast line ge-0/0/3";
    struct Case {
        const char* why;
        TFindQuery query;
        std::string text;
        size_t from;
        Found want;
    };
    // With "ge-0/0/" from 19, the upper-case name at 18 is already behind, so the next match is 37
    // to 44. With "x?\\b" in "ab x", the expression matches nothing at 0 and at 2, and the first
    // match with any length is the "x" at 3 to 4.
    const Case cases[] = {
        { "plain, another case", Plain("ge-0/0/1"), log, 0, { true, 18, 26 } },
        { "plain, match case passes the other case", Plain("ge-0/0/1", true), log, 0, { true, 37, 45 } },
        { "plain, from past the first", Plain("ge-0/0/"), log, 19, { true, 37, 44 } },
        { "plain, on the last line without a line break", Plain("/3"), log, 0, { true, 68, 70 } },
        { "plain, longer than the text", Plain("a much longer needle than the text"), "short", 0,
            { false, 0, 0 } },
        { "plain, in an empty text", Plain("x"), "", 0, { false, 0, 0 } },
        { "plain, sixteen and more bytes in", Plain("needle"), std::string(40, 'n') + "needle", 0,
            { true, 40, 46 } },
        { "regex, the example from the README", Regex("ge-0/0/[0-9]+ .*down"), log, 0, { true, 18, 31 } },
        { "regex, match case", Regex("ge-0/0/[0-9]+ .*down", true), log, 0, { true, 37, 51 } },
        { "regex, ^ at each line start", Regex("^last"), log, 0, { true, 52, 56 } },
        { "regex, $ at each line end", Regex("up$"), log, 0, { true, 10, 12 } },
        { "regex, a class with the line break never crosses it", Regex("up[^x]+<"), log, 0, { false, 0, 0 } },
        { "regex, \\s never takes the line break", Regex("up\\s+<13>"), log, 0, { false, 0, 0 } },
        { "regex, the last line", Regex("[0-9]+$"), "a 1\nb 22", 4, { true, 6, 8 } },
        { "regex, empty matches are passed over", Regex("x?\\b"), "ab x", 0, { true, 3, 4 } },
    };
    for (const Case& c : cases) {
        TMatcher matcher(c.query);
        // Stops the whole test, not just this row: a query that was refused has no offsets worth
        // comparing.
        ASSERT_TRUE(matcher.IsValid()) << c.why << ": " << matcher.Error();
        size_t start = 0;
        size_t end = 0;
        bool found = matcher.FindFirst(c.text, c.from, &start, &end);
        EXPECT_EQ(found, c.want.found) << c.why;
        // Offsets mean something only when a match was both expected and found; a disagreement on
        // that was reported just above.
        if (found && c.want.found) {
            EXPECT_EQ(start, c.want.start) << c.why;
            EXPECT_EQ(end, c.want.end) << c.why;
        }
    }
}

TEST(Matcher, FindsTheLastMatchAndCountsTheSameOnes)
{
    // The lines start at 0, 6 and 10. Ignoring case, "aa" is found at 0, 6 and 10; the third "a"
    // of the first line is left over, since matches do not overlap.
    const std::string log = "aaa x\nAaA\naa\n";
    struct Case {
        const char* why;
        TFindQuery query;
        // Limits where a match may start, and is itself excluded: with 10, the match at 10 is out
        // and the one from 6 to 8 is the last.
        size_t before;
        Found last;
        int64 count; // of those that start before `before`
    };
    const Case cases[] = {
        { "non-overlapping, from each line start", Plain("aa"), std::string::npos, { true, 10, 12 }, 3 },
        { "before a limit", Plain("aa"), 10, { true, 6, 8 }, 2 },
        { "match case", Plain("aa", true), std::string::npos, { true, 10, 12 }, 2 },
        { "nothing before the start", Plain("aa"), 0, { false, 0, 0 }, 0 },
        { "regex", Regex("a+"), std::string::npos, { true, 10, 12 }, 3 },
        { "regex, match case", Regex("a", true), 6, { true, 2, 3 }, 3 },
    };
    for (const Case& c : cases) {
        TMatcher matcher(c.query);
        size_t start = 0;
        size_t end = 0;
        bool found = matcher.FindLast(log, c.before, &start, &end);
        EXPECT_EQ(found, c.last.found) << c.why;
        if (found && c.last.found) {
            EXPECT_EQ(start, c.last.start) << c.why;
            EXPECT_EQ(end, c.last.end) << c.why;
        }
        // Checked even when nothing was found, so the row with limit 0 must also count 0.
        EXPECT_EQ(matcher.Count(log, c.before), c.count) << c.why;
    }
}

// An expression too large for the memory it may have is refused for that, not for its syntax: the status
// line then says there is not enough memory.
TEST(Matcher, RefusesWhatCannotBeSearched)
{
    struct Case {
        const char* why;
        TFindQuery query;
        bool valid;
        // Looked for as a substring, so a row need not repeat the whole message, and an empty part
        // accepts any message.
        const char* error; // a part of it
        bool outOfMemory = false;
    };
    const Case cases[] = {
        { "empty text", Plain(""), false, "" },
        { "empty expression", Regex(""), false, "" },
        { "unbalanced parenthesis", Regex("(ge-0"), false, "missing )" },
        { "a parenthesis that would close the line mode", Regex("a)|(b"), false, "unexpected )" },
        { "matches empty text", Regex("x*"), false, "empty" },
        { "too large for its memory", Regex("\\pL{1000}"), false, "", true },
        { "plain text is never an expression", Plain("(ge-0"), true, "" },
        { "plain text with a line break is found nowhere", Plain("up\n<13>"), false, "" },
    };
    for (const Case& c : cases) {
        TMatcher matcher(c.query);
        EXPECT_EQ(matcher.IsValid(), c.valid) << c.why;
        EXPECT_NE(matcher.Error().find(c.error), std::string::npos) << c.why << ": " << matcher.Error();
        EXPECT_EQ(matcher.OutOfMemory(), c.outOfMemory) << c.why;
        if (c.outOfMemory) {
            // The substring check above cannot show that the message is empty, so this does.
            EXPECT_EQ(matcher.Error(), "") << c.why;
        }
        size_t start = 0;
        size_t end = 0;
        if (!c.valid) {
            // The text holds "(ge-0" and "a)|(b" literally, so a refused expression that fell back
            // to a plain search would be caught here.
            EXPECT_FALSE(matcher.FindFirst("(ge-0 x a)|(b", 0, &start, &end)) << c.why;
        }
    }
}

// Every expression of the program comes out of one budget, RE2's max_mem: twenty searches on eight workers
// each take no more than the budget and each search's floor; the first searches have copies for their
// workers, the later ones' workers match with the search's own, and all of them find the same; plain text
// takes nothing; and every byte comes back once they go.
TEST(Matcher, ExpressionsShareOneBudget)
{
    TExpressionBudget& budget = TExpressionBudget::Shared();
    // The budget is shared by the process, so the checks below use differences from this value
    // rather than expecting zero.
    const int64 before = budget.Taken();
    // The "A" is at 2 and the match takes 1 + 24 + 3 bytes, ending at 30, two short of the 32 in
    // the line.
    const std::string line = "x A" + std::string(24, '.') + "123 y";
    {
        // Keeps the searches alive together, so that later ones meet a budget already drawn on;
        // the inner block destroys them before the final check.
        std::vector<std::unique_ptr<TMatchers>> searches;
        for (int32 i = 0; i < 20; i++) {
            searches.push_back(std::make_unique<TMatchers>(Regex("[A-Z].{24}[0-9]{3}"), 8));
            for (int32 worker = 0; worker < 8; worker++) {
                size_t start = 0;
                size_t end = 0;
                ASSERT_TRUE(searches.back()->ForWorker(worker).FindFirst(line, 0, &start, &end));
                EXPECT_EQ(start, 2u);
                EXPECT_EQ(end, line.size() - 2);
            }
        }
        EXPECT_LE(budget.Taken() - before, (64 << 20) + 20 * TExpressionBudget::kLeast);
        // Compares addresses, not contents: a different object means the worker has its own copy.
        EXPECT_NE(&searches.front()->ForWorker(1), &searches.front()->First()) << "the first has copies";
        EXPECT_EQ(&searches.back()->ForWorker(1), &searches.back()->First()) << "the last shares its own";
        const int64 held = budget.Taken();
        searches.front()->Release(1);
        EXPECT_LT(budget.Taken(), held) << "a released copy gives its memory back";

        // Read again because the release above has just lowered the amount taken.
        const int64 withThem = budget.Taken();
        TMatchers plain(Plain("down"), 8);
        EXPECT_EQ(&plain.ForWorker(3), &plain.First());
        EXPECT_EQ(budget.Taken(), withThem) << "plain text takes nothing";
    }
    EXPECT_EQ(budget.Taken(), before);
}
