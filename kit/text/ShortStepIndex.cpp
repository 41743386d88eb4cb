/*
 * Push files a line's start as a 16-bit step from its run's start, or as the marker kFar with the
 * full offset on the far list, and Start reads it back the same way. CountNotGreater picks the run
 * first, then searches inside it. Both searches rely on starts that rise, and Push on room had
 * from Reserve.
 */
#include "ShortStepIndex.h"

#include <algorithm>

namespace kit {

// The first line starts at 0, as LineIndex's does: its run's start is the LineIndex's first.
ShortStepIndex::ShortStepIndex()
{
    fSteps.PushBack(0);
}

int64 ShortStepIndex::Start(int64 line) const
{
    uint16 step = fSteps[line];
    return step == kFar ? FarStartOf(line) : RunStart(line) + step;
}

// Only for a line marked kFar: the search ends at the first entry not below `line`, which is then
// its own.
int64 ShortStepIndex::FarStartOf(int64 line) const
{
    int64 low = 0;
    int64 high = fFar.Size();
    while (low < high) {
        int64 middle = low + (high - low) / 2;
        if (fFar[middle].line < line)
            low = middle + 1;
        else
            high = middle;
    }
    return fFar[low].start;
}

int64 ShortStepIndex::CountNotGreater(int64 offset) const
{
    int64 runs = fRuns.CountNotGreater(offset);
    if (runs == 0)
        return 0;
    int64 low = (runs - 1) << kRunShift;
    int64 high = std::min(Count(), low + kRunLines);
    while (low < high) {
        int64 middle = low + (high - low) / 2;
        if (Start(middle) <= offset)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

bool ShortStepIndex::Reserve(int64 lines, int64 far, int64 bytes) noexcept
{
    int64 count = Count() + lines;
    int64 runs = std::max<int64>(((count - 1) >> kRunShift) + 1 - fRuns.Count(), 0);
    return fSteps.Reserve(count) && fRuns.Reserve(runs, bytes) && fFar.Reserve(fFar.Size() + far);
}

void ShortStepIndex::Push(int64 start)
{
    int64 line = Count();
    if ((line & (kRunLines - 1)) == 0) {
        fRuns.Push(start);
        fSteps.PushBack(0);
    } else if (start - RunStart(line) < kFar) {
        // A step of 65534 still fits here; 65535 would read as the marker.
        fSteps.PushBack(uint16(start - RunStart(line)));
    } else {
        fSteps.PushBack(kFar);
        fFar.PushBack(FarStart { line, start });
    }
    fBack = start;
}

} // namespace kit
