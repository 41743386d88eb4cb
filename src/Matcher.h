#pragma once

#include "ExpressionBudget.h"

#include <SupportDefs.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

// What a person searches the log for.
struct TFindQuery {
    std::string text;
    bool matchCase = false;
    bool regex = false;

    bool operator==(const TFindQuery&) const = default;
};

// One query, made ready to search text: plain text (ASCII letters folded unless the case must match) or a
// regular expression (RE2, linear in the text). The text searched is whole lines; a match never takes in a
// line break, so it never spans two lines, and "^" and "$" match at each line's start and end. A match is
// never empty: an expression that matches empty text is refused as invalid, and empty matches elsewhere
// (a lone "\b") are passed over.
//
// The matches of a text are those found from its start, each search going on where the last match ended:
// FindFirst from a match's end gives the next of them, and FindLast and Count see the same ones, however
// the text is cut at line breaks.
//
// An expression gets a bounded amount of memory (RE2's max_mem), for its compiled form and the caches it
// matches with: its share of the program's budget for expressions (ExpressionBudget.h), given back when the
// matcher goes. One too large to compile within it, or one whose compiling runs out of memory, is not
// valid, and says so (OutOfMemory). Matching past the cache's room goes on, slower.
//
// Threads: a matcher may be used from any number of threads at once, though they then share the
// expression's matching caches (TMatchers gives each thread its own). Matching may throw std::bad_alloc
// where the system has no memory at all.
class TMatcher {
public:
    explicit TMatcher(const TFindQuery& query);
    // With `memory` of the budget taken for it already, which it gives back when it goes.
    TMatcher(const TFindQuery& query, TExpressionBudget::Grant memory);
    ~TMatcher();

    TMatcher(const TMatcher&) = delete;
    TMatcher& operator=(const TMatcher&) = delete;

    const TFindQuery& Query() const { return fQuery; }
    // False for an empty query, plain text with a line break (found nowhere), an invalid expression (Error
    // says why), or one that cannot have the memory it needs (OutOfMemory).
    bool IsValid() const { return fValid; }
    const std::string& Error() const { return fError; }
    bool OutOfMemory() const { return fOutOfMemory; }
    // The most a byte of text can cost to search, in steps of RE2's slowest matching, which takes each
    // instruction of the compiled expression at most once a byte; 1 for plain text.
    int64 WorstStepsPerByte() const;

    // The first match that starts at or after `from`; its [start, end) offsets into `text`.
    bool FindFirst(std::string_view text, size_t from, size_t* start, size_t* end) const;
    // The last match that starts before `before`.
    bool FindLast(std::string_view text, size_t before, size_t* start, size_t* end) const;
    // The number of matches that start before `before`.
    int64 Count(std::string_view text, size_t before = std::string_view::npos) const;

private:
    bool Next(std::string_view text, size_t from, size_t* start, size_t* end) const;
    size_t FindPlain(std::string_view text, size_t from) const;
    bool EqualsAt(const char* at) const;
    void Compile(const std::string& expression);

    friend class TMatchers;

    TExpressionBudget::Grant fMemory; // first: given back last, and whatever else throws
    TFindQuery fQuery;
    bool fTooLarge = false; // for fMemory: more might have compiled it
    bool fValid = false;
    std::string fError;
    bool fOutOfMemory = false;
    std::string fNeedle; // plain: the text, folded to lower case unless the case must match
    std::string fNeedleUpper; // plain: the same in upper case (equal to fNeedle when the case must match)
    std::unique_ptr<re2::RE2> fExpression;
};

// One query made ready for threads that search side by side: compiled once to check it, then once more for
// each further thread, by that thread the first time it searches, so that the copies compile side by side.
// RE2 shares an expression's matching caches among the threads that use it, under a lock, and an expression
// that keeps outgrowing them (a costly one over long lines) would have every thread wait for all the others
// at each of its many resets: each thread has its own, while the budget for expressions has room for it
// (TExpressionBudget::TakeSpare). A thread without one, and every thread for plain text, which has no
// caches, searches with the first.
//
// Threads: made on one thread, which may use First; ForWorker(i) and Release(i) from the thread doing worker
// i's part only, one such thread at a time (worker 0's may be a search's caller).
class TMatchers {
public:
    TMatchers(const TFindQuery& query, int32 workers);

    const TMatcher& First() const { return *fMatchers.front(); }
    // Worker 0 searches with the first; the others with a copy of their own where they may have one. Throws
    // std::bad_alloc when the copy cannot have its memory.
    const TMatcher& ForWorker(int32 worker);
    // Frees worker `worker`'s copy, if it has one; from that worker only. It may have another later.
    void Release(int32 worker);

private:
    std::vector<std::unique_ptr<TMatcher>> fMatchers;
    // Worker i searches with the first: the budget had no room for its copy. Bytes, not bits: each worker
    // writes its own.
    std::vector<char> fShares;
};
