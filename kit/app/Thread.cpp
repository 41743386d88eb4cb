#include <Thread.h>

#include "LooperState.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <pthread.h>

namespace kit {

namespace {

struct Retired {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
};

std::mutex sRetiredMutex;

std::vector<Retired>& RetiredThreads()
{
    static auto* retired = new std::vector<Retired>();
    return *retired;
}

// The fault FailThreadStarts set up, read by every start.
std::atomic<bool> sFailing { false };
std::mutex sFaultMutex;
status_t sFaultStatus = B_OK;
std::string sFaultName;
bool sFaultAnyName = true;

status_t InjectedFault(const char* name)
{
    if (!sFailing.load(std::memory_order_relaxed))
        return B_OK;
    std::lock_guard guard(sFaultMutex);
    if (sFaultAnyName || std::string_view(name != nullptr ? name : "").starts_with(sFaultName))
        return sFaultStatus;
    return B_OK;
}

// The system's "no room for another thread" is a lack of memory or of the threads a user may have; either
// way, what the person can do about it is free some.
status_t StartFailure(const std::system_error& error)
{
    if (error.code() == std::errc::resource_unavailable_try_again
        || error.code() == std::errc::not_enough_memory)
        return B_NO_MEMORY;
    return error.code().value() > 0 ? -error.code().value() : B_ERROR;
}

} // namespace

Thread& Thread::operator=(Thread&& other) noexcept
{
    fThread = std::move(other.fThread);
    fEnded = std::move(other.fEnded);
    return *this;
}

status_t Thread::Start(const char* name, std::function<void()> body)
{
    if (Joinable())
        return B_BUSY;
    status_t fault = InjectedFault(name);
    if (fault != B_OK)
        return fault;
    try {
        auto ended = std::make_shared<std::atomic<bool>>(false);
        std::string threadName = std::string(name != nullptr ? name : "").substr(0, 15);
        fThread = std::thread([ended, threadName, body = std::move(body)]() mutable {
            if (!threadName.empty())
                pthread_setname_np(pthread_self(), threadName.c_str());
            body();
            body = nullptr; // what it holds goes before the thread counts as ended
            ended->store(true);
        });
        fEnded = std::move(ended);
    } catch (const std::system_error& error) {
        return StartFailure(error);
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    return B_OK;
}

void Thread::Join()
{
    if (fThread.joinable())
        fThread.join();
    fEnded.reset();
}

// Joining the ones that have ended holds the lock only a moment: each has nothing but its exit left to run.
void Thread::Retire()
{
    if (!fThread.joinable())
        return;
    // A program that never reaches BApplication::Run still ends with every thread joined.
    static const bool joinAtExit = [] { return atexit(JoinRetiredThreads) == 0; }();
    (void)joinAtExit;
    std::lock_guard guard(sRetiredMutex);
    std::vector<Retired>& retired = RetiredThreads();
    for (auto entry = retired.begin(); entry != retired.end();) {
        if (entry->ended->load() && entry->thread.get_id() != std::this_thread::get_id()) {
            entry->thread.join();
            entry = retired.erase(entry);
        } else {
            ++entry;
        }
    }
    try {
        retired.reserve(retired.size() + 1);
    } catch (const std::bad_alloc&) {
        // No room to keep it: it still ends on its own, only unseen by the joins at the end.
        fThread.detach();
        fEnded.reset();
        return;
    }
    retired.push_back(Retired { std::move(fThread), std::move(fEnded) });
}

void JoinRetiredThreads()
{
    std::vector<Retired> retired;
    {
        std::lock_guard guard(sRetiredMutex);
        retired.swap(RetiredThreads());
    }
    for (Retired& entry : retired) {
        if (entry.thread.get_id() != std::this_thread::get_id()) {
            entry.thread.join();
            continue;
        }
        // The caller itself: joined by whoever comes next, or at exit.
        std::lock_guard guard(sRetiredMutex);
        try {
            RetiredThreads().push_back(std::move(entry));
        } catch (const std::bad_alloc&) {
            entry.thread.detach();
        }
    }
}

void FailThreadStarts(status_t status, const char* name)
{
    std::lock_guard guard(sFaultMutex);
    sFaultStatus = status;
    sFaultAnyName = name == nullptr;
    sFaultName = name != nullptr ? name : "";
    sFailing = status != B_OK;
}

} // namespace kit
