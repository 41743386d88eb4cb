/*
 * Maps the address of a living looper to its shared state, under one mutex. The address serves
 * only as a key and is not dereferenced, so Find may be given a dangling pointer.
 */
#include "LooperState.h"

#include <unordered_map>

namespace kit {

namespace {

std::mutex sRegistryMutex;

std::unordered_map<BLooper*, std::shared_ptr<LooperState>>& Registry()
{
    // Never deleted, so loopers that end during static destruction can still unregister.
    static auto* registry = new std::unordered_map<BLooper*, std::shared_ptr<LooperState>>();
    return *registry;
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
    // Normal on the second call: BLooper::Quit unregisters, then the destructor does so again.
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

} // namespace kit
