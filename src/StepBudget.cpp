#include "StepBudget.h"

#include <algorithm>

TStepBudget::TStepBudget(int64 stepsAFrame, bigtime_t frameInterval)
    : fStepsAFrame(std::max<int64>(stepsAFrame, 1))
    , fFrameInterval(std::max<bigtime_t>(frameInterval, 1))
    , fLeft(fStepsAFrame)
{
}

bool TStepBudget::Spend(int64 steps)
{
    if (steps > fLeft)
        return false;
    fLeft -= steps;
    return true;
}

// A frame interval or more gives back everything; the time is cut to that first, so that a long idle
// cannot overflow the product.
void TStepBudget::Refill(bigtime_t now)
{
    bigtime_t elapsed = std::clamp<bigtime_t>(now - fLastRefill, 0, fFrameInterval);
    fLeft = std::min(fStepsAFrame, fLeft + fStepsAFrame * elapsed / fFrameInterval);
    fLastRefill = now;
}
