#include "ExpressionBudget.h"

#include <algorithm>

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

int64 TExpressionBudget::TakeNeeded()
{
    std::lock_guard guard(fLock);
    int64 bytes = std::clamp<int64>((fTotal - fTaken) / 2, kLeast, kMost);
    fTaken += bytes;
    return bytes;
}

int64 TExpressionBudget::TakeSpare()
{
    std::lock_guard guard(fLock);
    int64 bytes = std::min<int64>((fTotal - fTaken) / 4, kMost);
    if (bytes < kLeastCopy)
        return 0;
    fTaken += bytes;
    return bytes;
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
