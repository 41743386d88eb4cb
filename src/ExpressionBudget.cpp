/*
 * Keeps a running total of bytes handed out under one lock; each Grant carries its share and
 * subtracts it again through GiveBack when destroyed or overwritten.
 */
#include "ExpressionBudget.h"

#include <algorithm>
#include <utility>

TExpressionBudget::TExpressionBudget(int64 total)
    : fTotal(total)
{
}

// Never deleted: a search's threads may give back what they hold as the process exits.
TExpressionBudget& TExpressionBudget::Shared()
{
    static auto* shared = new TExpressionBudget(64 << 20);
    return *shared;
}

TExpressionBudget::Grant TExpressionBudget::TakeNeeded()
{
    std::lock_guard guard(fLock);
    // With 64 MiB free, successive calls yield 16, 16, 16, 8, 4, 2 and 2 MiB; the next still gets
    // 2, taking fTaken past fTotal.
    int64 bytes = std::clamp<int64>((fTotal - fTaken) / 2, kLeast, kMost);
    fTaken += bytes;
    return Grant(this, bytes);
}

TExpressionBudget::Grant TExpressionBudget::TakeSpare()
{
    std::lock_guard guard(fLock);
    // Once overdrawn this is negative, so the test below refuses it too; 4 MiB must be left for a
    // copy.
    int64 bytes = std::min<int64>((fTotal - fTaken) / 4, kMost);
    if (bytes < kLeastCopy)
        return Grant();
    fTaken += bytes;
    return Grant(this, bytes);
}

void TExpressionBudget::GiveBack(int64 bytes)
{
    std::lock_guard guard(fLock);
    fTaken -= bytes;
}

int64 TExpressionBudget::Taken() const
{
    std::lock_guard guard(fLock);
    return fTaken;
}

TExpressionBudget::Grant::Grant(TExpressionBudget* budget, int64 bytes)
    : fBudget(budget)
    , fBytes(bytes)
{
}

TExpressionBudget::Grant::Grant(Grant&& other) noexcept
    : fBudget(std::exchange(other.fBudget, nullptr))
    , fBytes(std::exchange(other.fBytes, 0))
{
}

TExpressionBudget::Grant& TExpressionBudget::Grant::operator=(Grant&& other) noexcept
{
    // Self-assignment would otherwise give back bytes this grant still holds.
    if (this != &other) {
        if (fBudget != nullptr)
            fBudget->GiveBack(fBytes);
        fBudget = std::exchange(other.fBudget, nullptr);
        fBytes = std::exchange(other.fBytes, 0);
    }
    return *this;
}

TExpressionBudget::Grant::~Grant()
{
    if (fBudget != nullptr)
        fBudget->GiveBack(fBytes);
}
