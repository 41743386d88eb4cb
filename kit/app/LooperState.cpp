#include "LooperState.h"

#include <cstdlib>
#include <unordered_map>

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
