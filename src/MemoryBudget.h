#pragma once

#include "CgroupLimit.h"

#include <SupportDefs.h>

#include <functional>

// Whether the log may take another line without the kernel ending the program for it. The kernel enforces
// a control group's limit (CgroupLimit.h) by killing or stalling, never by failing an allocation, so the
// log stops taking lines while the program's resident memory is within a margin of the limit: the margin
// leaves room for what the kernel charges besides (the sockets' receive buffers, page tables) and for the
// growth between two looks. The limit is read at start, again each second, and at every look while the
// budget is spent, so that a limit raised lets lines in again at once.
//
// The log's storage re-packs its older text at times (TextDocument::AllowRepacking), which takes tens of
// megabytes for a while: it is kept off while those would not fit below the margin.
//
// Runs on one thread (the log window's).
class TMemoryBudget {
public:
    using LimitReader = std::function<TCgroupLimit()>;
    using UsageReader = std::function<uint64()>; // resident bytes; 0 when it cannot be read

    // The system's limit and this process's resident memory by default; tests give their own.
    explicit TMemoryBudget(LimitReader readLimit = nullptr, UsageReader readUsage = nullptr);
    ~TMemoryBudget();

    // Looks at most once every few milliseconds; between looks the last answer stands.
    bool Allows(bigtime_t now);
    // The same for one more line, reading the clock only every few lines while the budget allows: a flood
    // brings a million lines a second. While spent, every line looks, so that room is seen at once.
    bool AllowsLine()
    {
        if (fAllows && ++fLinesUnseen < kLinesPerLook)
            return true;
        fLinesUnseen = 0;
        return Allows(system_time());
    }
    const TCgroupLimit& Limit() const { return fLimit; }
    // Whether the log's storage may re-pack now, as of the last look.
    bool AllowsRepacking() const { return fRepacking; }

    // The memory the budget keeps clear below a limit; once spent, it opens again a quarter of that lower.
    static uint64 Margin(uint64 limit);

private:
    static const int kLinesPerLook = 32;

    void ReadLimit(bigtime_t now);
    void AllowRepacking(bool allowed);

    LimitReader fReadLimit;
    UsageReader fReadUsage;
    TCgroupLimit fLimit;
    bigtime_t fLimitRead = 0;
    bigtime_t fLooked = 0;
    bool fLooking = false;
    bool fAllows = true;
    bool fRepacking = true;
    int fLinesUnseen = kLinesPerLook;
};
