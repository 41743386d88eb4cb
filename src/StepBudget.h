#pragma once

#include <SupportDefs.h>

// What work done on a window's thread while it draws may spend, counted in the work's own steps (for
// matching, RE2's, of which a byte costs at most TMatcher::WorstStepsPerByte): up to a frame's worth at once,
// and a frame's worth again each frame interval, so that however costly the work, frames keep coming.
//
// Bookkeeping over times the caller reads from its clock, so that it is tested without one. The caller reads
// the clock only when what is left falls short (Spend, then Refill and Spend again): a frame whose work fits
// in what is left reads it not at all.
//
// Threads: one at a time.
class TStepBudget {
public:
    TStepBudget(int64 stepsAFrame, bigtime_t frameInterval);

    int64 StepsAFrame() const { return fStepsAFrame; }
    int64 Left() const { return fLeft; }
    // Spends `steps` when what is left holds them.
    bool Spend(int64 steps);
    // What has come back since the last refill: a frame's worth a frame interval, up to a frame's worth.
    void Refill(bigtime_t now);

private:
    int64 fStepsAFrame;
    bigtime_t fFrameInterval;
    int64 fLeft;
    bigtime_t fLastRefill = 0;
};
