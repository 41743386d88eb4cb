#pragma once

// Where each line of a text starts, in about two bytes a line, for texts whose lines are short: a line map's
// own text, say, which is lines of a log one after another. Lines are taken in runs of 32; where each run
// starts is kept in a LineIndex (four bytes a run), and each line its distance from there in 16 bits. A line
// that starts 64 KiB or more past its run's start (a run with a very long line in it) is kept whole, on a
// list of its own: correct for any rising sequence of offsets, compact for the sequences it is made for.
//
// A copy shares the storage of the starts it was made with, as LineIndex's does, and may be read on another
// thread while the original goes on pushing.
//
// Threads: one thread at a time.

#include "ChunkedArray.h"
#include "LineIndex.h"

#include <SupportDefs.h>

namespace kit {

class ShortStepIndex {
public:
    ShortStepIndex();

    int64 Count() const { return fSteps.Size(); }
    int64 Start(int64 line) const;
    int64 Back() const { return fBack; }
    // How many lines start at or before `offset`.
    int64 CountNotGreater(int64 offset) const;

    // How many of `lines` starts to come would go on the far list, `next()` giving them in order.
    template <typename Next> int64 FarAmong(int64 lines, Next next) const
    {
        int64 line = Count();
        int64 runStart = (line & (kRunLines - 1)) != 0 ? RunStart(line) : 0;
        int64 far = 0;
        for (int64 i = 0; i < lines; i++, line++) {
            int64 start = next();
            if ((line & (kRunLines - 1)) == 0)
                runStart = start;
            else if (start - runStart >= kFar)
                far++;
        }
        return far;
    }
    // Has the memory for `lines` more starts, `far` of them on the far list (FarAmong), after `bytes` more
    // of text; false when it cannot be had.
    bool Reserve(int64 lines, int64 far, int64 bytes) noexcept;
    // Within what Reserve has covered, after the last start.
    void Push(int64 start);

private:
    static constexpr int kRunShift = 5;
    static constexpr int64 kRunLines = int64(1) << kRunShift;
    static constexpr uint16 kFar = UINT16_MAX; // the line is on the far list
    struct FarStart {
        int64 line;
        int64 start;
    };

    int64 RunStart(int64 line) const { return fRuns.Start(line >> kRunShift); }
    int64 FarStartOf(int64 line) const;

    LineIndex fRuns { 12 };
    ChunkedArray<uint16> fSteps;
    ChunkedArray<FarStart, 8> fFar; // in the order of their lines
    int64 fBack = 0;
};

} // namespace kit
