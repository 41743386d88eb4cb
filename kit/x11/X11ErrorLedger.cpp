#include "X11ErrorLedger.h"

#include <algorithm>

namespace kit::x11 {

namespace {

// Runs the server has not yet been seen to get past. The events that bring the next requests settle them
// as fast as they come; a flood from one requestor makes one run. Floods from many interleaved make a run
// per answer, and past this many the oldest are let go unsettled: their errors are then taken with no
// requestor to name, and their transfers, if any, are dropped when they stall.
const size_t kMostUnsettled = 65536;
// Failures kept for the next TakeFailures. A requestor that keeps failing is named once, so this is reached
// only by many requestors failing in one pass; the transfers of the ones left out are dropped when they
// stall.
const size_t kMostFailures = 1024;

// Whether `a` comes at or after `b`, the numbers being less than half their range apart.
bool AtOrAfter(uint32_t a, uint32_t b)
{
    return int32_t(a - b) >= 0;
}

} // namespace

void ErrorLedger::Enter(uint32_t sequence, uint32_t requestor)
{
    if (!fRuns.empty() && fRuns.back().requestor == requestor && fRuns.back().last + 1 == sequence) {
        fRuns.back().last = sequence;
        return;
    }
    fRuns.push_back(Run { sequence, sequence, requestor, false });
    while (fRuns.size() > kMostUnsettled) {
        if (fRuns.front().failed)
            AddFailure(fRuns.front().requestor);
        fForgottenThrough = fRuns.front().last;
        fForgotten = true;
        fRuns.pop_front();
    }
}

bool ErrorLedger::Failed(uint32_t sequence)
{
    bool forgotten = fForgotten && AtOrAfter(fForgottenThrough, sequence);
    if (fRuns.empty() || Position(sequence) > Position(fRuns.back().last))
        return forgotten;
    auto after = std::upper_bound(fRuns.begin(), fRuns.end(), Position(sequence),
        [&](uint32_t position, const Run& run) { return position < Position(run.first); });
    Run& run = *(after - 1);
    if (Position(sequence) > Position(run.last))
        return false; // between two runs: a request of nobody's
    run.failed = true;
    return true;
}

// The server handles requests in order, and XCB hands over what it sends in order: once an event of a later
// request has come, every error of an earlier one has.
void ErrorLedger::Settle(uint32_t sequence)
{
    while (!fRuns.empty() && AtOrAfter(sequence, fRuns.front().last)) {
        if (fRuns.front().failed)
            AddFailure(fRuns.front().requestor);
        fRuns.pop_front();
    }
}

void ErrorLedger::Disown(uint32_t requestor)
{
    if (requestor == 0)
        return;
    for (Run& run : fRuns) {
        if (run.requestor == requestor)
            run.requestor = 0;
    }
    std::erase(fFailed, requestor);
}

std::vector<uint32_t> ErrorLedger::TakeFailures()
{
    std::vector<uint32_t> failed;
    failed.swap(fFailed);
    return failed;
}

void ErrorLedger::AddFailure(uint32_t requestor)
{
    if (requestor == 0 || fFailed.size() >= kMostFailures)
        return;
    if (!fFailed.empty() && fFailed.back() == requestor)
        return;
    fFailed.push_back(requestor);
}

} // namespace kit::x11
