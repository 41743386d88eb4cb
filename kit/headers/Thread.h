#pragma once

// kit::Thread: a thread of the kit's making, for loopers and for whatever else a program runs beside them
// (a search's workers).
//
// Starting one is a failure the caller handles, never an exception: the system may have no room for another
// thread (memory or the limit on threads used up), and a program that holds a long log must go on without
// the thread rather than end.
//
// A thread that has been told to end, and may take a moment to get there, is retired instead of joined, so
// that nobody waits for it: a window must not wait for a search to notice it was abandoned. A retired thread
// is joined once it has ended, by a later Retire, by BApplication::Run before it returns, or at the latest
// when the process exits; none outlives what it uses, and ended ones do not pile up.
//
// Threads: a Thread object belongs to one thread at a time, like std::thread; Retire may be called from the
// thread itself. FailThreadStarts may be called from any thread.

#include <SupportDefs.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace kit {

class Thread {
public:
    Thread() = default;
    Thread(Thread&& other) noexcept = default;
    // Only onto a thread that is not running (or has been joined or retired).
    Thread& operator=(Thread&& other) noexcept;
    // Like std::thread's: a thread still joinable here ends the process. Join or Retire it first.
    ~Thread() = default;

    // Runs `body` on a new thread, named `name` for top -H, perf and debuggers (its first 15 bytes; no name
    // of its own when empty). B_OK, or why not: B_NO_MEMORY when the system has no room for another thread,
    // B_BUSY when this one runs already. `body` never runs when the start fails.
    status_t Start(const char* name, std::function<void()> body);

    bool Joinable() const { return fThread.joinable(); }
    std::thread::id Id() const { return fThread.get_id(); }
    // Waits for the thread to end; never from the thread itself.
    void Join();
    // Lets the thread end on its own, as above; this object no longer runs one afterwards.
    void Retire();

private:
    std::thread fThread;
    // Set once the body has returned and let go of everything it held: only the thread's exit is left.
    std::shared_ptr<std::atomic<bool>> fEnded;
};

// For tests: from now on every start of a thread whose name begins with `name` (of every thread, when null)
// fails with `status`, as it would where the system has no room for another. B_OK lets every thread start
// again.
void FailThreadStarts(status_t status, const char* name = nullptr);

} // namespace kit
