#include "LooperState.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

#include <sys/eventfd.h>
#include <unistd.h>

namespace kit {

namespace {

std::mutex sRegistryMutex;

std::unordered_map<BLooper*, std::shared_ptr<LooperState>>& Registry()
{
    static auto* registry = new std::unordered_map<BLooper*, std::shared_ptr<LooperState>>();
    return *registry;
}

std::mutex sRetiredMutex;

std::vector<std::thread>& Retired()
{
    static auto* retired = new std::vector<std::thread>();
    return *retired;
}

} // namespace

LooperState::LooperState()
{
    spare.reserve(kSpareMessages);
    wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        // Without it a looper could never be woken; nothing sensible can go on from here.
        fprintf(stderr, "%s: cannot create a looper's wake-up descriptor: %s\n",
            program_invocation_short_name, strerror(errno));
        abort();
    }
}

LooperState::~LooperState()
{
    close(wakeFd);
}

// One pass under the lock: the lock's cache line moving between the threads costs more than the copy made
// while holding it, and assigning into a spent message reuses its fields' storage.
// A copy that runs out of memory half-way leaves a spent message in some valid state: it goes back to the
// spares.
bool LooperState::PushCopy(const BMessage& message)
{
    bool wasEmpty;
    {
        std::lock_guard guard(queueMutex);
        std::unique_ptr<BMessage> copy;
        try {
            if (spare.empty()) {
                copy = std::make_unique<BMessage>(message);
            } else {
                copy = std::move(spare.back());
                spare.pop_back();
                *copy = message;
            }
            wasEmpty = queue.empty();
            queue.push_back(std::move(copy));
        } catch (const std::bad_alloc&) {
            if (copy != nullptr && spare.size() < spare.capacity())
                spare.push_back(std::move(copy));
            return false;
        }
    }
    // Pairs with PrepareToSleep: a thread that raised `sleeping` after this push sees the message in the
    // queue under the mutex; one that raised it before, this load sees.
    if (wasEmpty && sleeping.load())
        Wake();
    return true;
}

void LooperState::TakeAll(MessageList& batch, MessageList& spent)
{
    {
        std::lock_guard guard(queueMutex);
        batch.swap(queue);
        // Only into the room had for the spares at the start: taking messages back must not ask for memory.
        while (!spent.empty() && spare.size() < std::min(kSpareMessages, spare.capacity())) {
            spare.push_back(std::move(spent.back()));
            spent.pop_back();
        }
    }
    // Freed here, outside the lock, on the thread that took them.
    spent.clear();
}

bool LooperState::PrepareToSleep()
{
    sleeping = true;
    std::lock_guard guard(queueMutex);
    if (queue.empty())
        return true;
    sleeping = false;
    return false;
}

void LooperState::Wake()
{
    const uint64_t one = 1;
    // EAGAIN means the counter is already far from zero: the thread is awake enough.
    while (write(wakeFd, &one, sizeof one) < 0 && errno == EINTR) { }
}

void LooperState::ClearWake()
{
    uint64_t count;
    while (read(wakeFd, &count, sizeof count) < 0 && errno == EINTR) { }
}

void LooperState::Register(BLooper* looper, std::shared_ptr<LooperState> state)
{
    std::lock_guard guard(sRegistryMutex);
    Registry()[looper] = std::move(state);
}

void LooperState::Unregister(BLooper* looper)
{
    std::shared_ptr<LooperState> last;
    std::lock_guard guard(sRegistryMutex);
    auto found = Registry().find(looper);
    if (found == Registry().end())
        return;
    // Dropped after the registry's lock is released, in case this was the last reference.
    last = std::move(found->second);
    Registry().erase(found);
}

std::shared_ptr<LooperState> LooperState::Find(BLooper* looper)
{
    std::lock_guard guard(sRegistryMutex);
    auto found = Registry().find(looper);
    return found == Registry().end() ? nullptr : found->second;
}

void LooperState::RetireThread(std::thread thread)
{
    // A program that never reaches BApplication::Run still ends with every thread joined.
    static const bool joinAtExit = [] { return atexit(JoinRetiredThreads) == 0; }();
    (void)joinAtExit;
    std::lock_guard guard(sRetiredMutex);
    Retired().push_back(std::move(thread));
}

void LooperState::JoinRetiredThreads()
{
    std::vector<std::thread> retired;
    {
        std::lock_guard guard(sRetiredMutex);
        retired.swap(Retired());
    }
    for (std::thread& thread : retired) {
        if (thread.get_id() == std::this_thread::get_id())
            RetireThread(std::move(thread));
        else
            thread.join();
    }
}

} // namespace kit
