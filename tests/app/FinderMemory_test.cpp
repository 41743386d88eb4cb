// The finder when its workers cannot have memory: the search says so instead of ending the program, however
// many of them run out at once, and once memory is back the next search works.
//
// Allocation is made to fail by replacing the global operator new for this test binary (FailingAllocator.h):
// while `gFailing` is set, every allocation on a thread named "find worker ..." throws, as it would with the
// address space used up.

#include "FailingAllocator.h"
#include "FindMessages.h"
#include "Finder.h"
#include "MessageInbox.h"
#include "Patience.h"

#include <Message.h>
#include <TextView.h>

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

std::atomic<bool> gFailing { false };

bool OnAWorker()
{
    char name[16] = "";
    pthread_getname_np(pthread_self(), name, sizeof name);
    return strncmp(name, "find worker", 11) == 0;
}

bool Failing()
{
    return gFailing.load(std::memory_order_relaxed) && OnAWorker();
}

} // namespace

bool kit::test::AllocationFails()
{
    return Failing();
}

namespace {

TFindResult WaitForResult(kit::test::MessageInbox& inbox, int64 generation)
{
    BMessage found;
    inbox.WaitFor(
        MSG_FIND_RESULT, generation, [](const BMessage&) { return true; }, kPatienceDuration, &found);
    return TFindResult::FromMessage(found);
}

} // namespace

TEST(FinderMemory, ASearchWhoseWorkersRunOutOfMemorySaysSoAndTheNextOneWorks)
{
    BTextView log(BRect(0, 0, 99, 99), "log", BRect(0, 0, 99, 99), 0, 0);
    const std::string prefix = "<13>Dec 22 10:00:00 r1 kernel: eth0 up ";
    for (int32 i = 0; i < 100'000; i++) {
        std::string line = prefix + "seq=" + std::to_string(i) + "\n";
        log.Insert(log.TextLength(), line.c_str(), int32(line.size()));
    }
    auto* inbox = new kit::test::MessageInbox;
    auto finder = std::make_unique<TFinder>(inbox, 4);
    TFindRequest request;
    request.query = TFindQuery { "seq=[0-9]+5$", false, true };

    gFailing = true;
    TFindResult starved = WaitForResult(*inbox, finder->Find(log.Snapshot(), request));
    gFailing = false;
    EXPECT_TRUE(starved.outOfMemory);
    EXPECT_FALSE(starved.found);

    TFindResult fed = WaitForResult(*inbox, finder->Find(log.Snapshot(), request));
    EXPECT_FALSE(fed.outOfMemory);
    EXPECT_TRUE(fed.found);
    EXPECT_EQ(fed.start, log.OffsetAt(int64(15)) + int64(prefix.size())) << "seq=15, the first";
    finder.reset();
    inbox->Stop();
}
