#include "MemoryBudget.h"

#include <TextDocument.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// Between two looks a flood of the least packable lines grows the log by well under a megabyte.
const bigtime_t kLookInterval = 10000;
const bigtime_t kLimitInterval = 1000000;
const uint64 kLeastMargin = uint64(64) << 20;
// What re-packing the log's older text may take at once, with room to spare.
const uint64 kRepackingRoom = uint64(128) << 20;

// The second field of /proc/self/statm, in pages. The file stays open: a read from its start makes it anew.
uint64 ResidentBytes()
{
    static const int statm = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    char text[128];
    ssize_t length = statm < 0 ? -1 : pread(statm, text, sizeof(text) - 1, 0);
    if (length <= 0)
        return 0;
    text[length] = '\0';
    char* end = nullptr;
    strtoull(text, &end, 10);
    unsigned long long pages = strtoull(end, nullptr, 10);
    return uint64(pages) * uint64(sysconf(_SC_PAGESIZE));
}

} // namespace

TMemoryBudget::TMemoryBudget(LimitReader readLimit, UsageReader readUsage)
    : fReadLimit(readLimit ? std::move(readLimit) : [] { return ReadCgroupLimit(); })
    , fReadUsage(readUsage ? std::move(readUsage) : ResidentBytes)
{
    ReadLimit(0);
}

TMemoryBudget::~TMemoryBudget()
{
    AllowRepacking(true);
}

// An eighth of the limit, at least 64 MiB (two receive buffers of 16 MiB and more), at most half of it.
uint64 TMemoryBudget::Margin(uint64 limit)
{
    return std::min(std::max(limit / 8, kLeastMargin), limit / 2);
}

// Without the memory to read the files, the limit already known stands.
void TMemoryBudget::ReadLimit(bigtime_t now)
{
    fLimitRead = now;
    try {
        fLimit = fReadLimit();
    } catch (const std::bad_alloc&) {
    }
}

bool TMemoryBudget::Allows(bigtime_t now)
{
    if (fLooking && now - fLooked < kLookInterval)
        return fAllows;
    fLooking = true;
    fLooked = now;
    if (!fAllows || now - fLimitRead >= kLimitInterval)
        ReadLimit(now);
    if (fLimit.bytes == 0) {
        fAllows = true;
        AllowRepacking(true);
        return true;
    }
    // Once spent, the budget is open again only well below the line, so that memory the kernel takes back
    // and gives again (pages of the program's own files) does not make it come and go line by line.
    uint64 margin = Margin(fLimit.bytes);
    if (!fAllows)
        margin += margin / 4;
    uint64 usage = fReadUsage();
    fAllows = usage == 0 || usage + margin < fLimit.bytes;
    AllowRepacking(usage != 0 && usage + margin + kRepackingRoom < fLimit.bytes);
    return fAllows;
}

void TMemoryBudget::AllowRepacking(bool allowed)
{
    if (allowed == fRepacking)
        return;
    fRepacking = allowed;
    kit::TextDocument::AllowRepacking(allowed);
}
