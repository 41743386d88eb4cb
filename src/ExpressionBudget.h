#pragma once

// TExpressionBudget: the memory that every compiled expression of the program may take together, handed out
// as RE2's max_mem (the bound on an expression's compiled form and the caches it matches with), so that
// however many windows search with however many threads, their expressions take no more than the budget
// and a little: each expression a search needs gets its share, at least a floor that any expression a
// person types compiles within; a further copy for one more thread (TMatchers) only what is left to
// spare, and none when little is, the thread then matching with the search's own.
//
// Threads: any, at once.

#include <SupportDefs.h>

#include <mutex>

class TExpressionBudget {
public:
    // What one expression may have at most, and at least when a search needs it.
    static constexpr int64 kMost = 16 << 20;
    static constexpr int64 kLeast = 2 << 20;
    // A copy is made only with at least this much for it.
    static constexpr int64 kLeastCopy = 1 << 20;

    // What was taken, given back when it goes, however that comes about (memory running out as the
    // expression is made, say).
    class Grant {
    public:
        Grant() = default;
        Grant(Grant&& other) noexcept;
        Grant& operator=(Grant&& other) noexcept;
        ~Grant();

        int64 Bytes() const { return fBytes; }

    private:
        friend class TExpressionBudget;
        Grant(TExpressionBudget* budget, int64 bytes);

        TExpressionBudget* fBudget = nullptr;
        int64 fBytes = 0;
    };

    explicit TExpressionBudget(int64 total);

    // The program's, 64 MiB.
    static TExpressionBudget& Shared();

    // Memory for an expression a search needs: half of what is left, between kLeast and kMost; what is
    // left may go below nothing by the floors.
    Grant TakeNeeded();
    // For a copy: a quarter of what is left, at most kMost; none (0 bytes) when that would be less than
    // kLeastCopy.
    Grant TakeSpare();

    int64 Taken() const;

private:
    void GiveBack(int64 bytes);

    mutable std::mutex fLock;
    const int64 fTotal;
    int64 fTaken = 0;
};
