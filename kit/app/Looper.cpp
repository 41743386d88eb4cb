#include <Looper.h>

#include "LooperState.h"

#include <AppDefs.h>
#include <Message.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <new>

#include <poll.h>
#include <unistd.h>

using kit::LooperState;

namespace {

// How long a looper whose queue never runs dry may go without looking at its descriptor.
const bigtime_t kBusyDescriptorInterval = 10000;

// ppoll's form of a QueueDrained time-out; null waits for ever.
const timespec* ToTimespec(bigtime_t timeout, timespec* storage)
{
    if (timeout == B_INFINITE_TIMEOUT)
        return nullptr;
    if (timeout < 0)
        timeout = 0;
    storage->tv_sec = time_t(timeout / 1000000);
    storage->tv_nsec = long(timeout % 1000000) * 1000;
    return storage;
}

// Once per process: a loop that keeps running short would otherwise say it thousands of times a second.
void ReportOutOfMemory(const char* what)
{
    static std::atomic<bool> reported { false };
    if (!reported.exchange(true))
        fprintf(stderr, "%s: out of memory while a looper handled %s; it goes on without it\n",
            program_invocation_short_name, what);
}

} // namespace

BLooper::BLooper(const char* name, int32, int32)
    : BHandler(name)
    , fState(std::make_shared<LooperState>())
{
    SetLooper(this);
    LooperState::Register(this, fState);
}

BLooper::~BLooper()
{
    LooperState::Unregister(this);
    fState->terminating = true;
    fState->lock.Terminate();
    // Only a looper deleted without Quit still has a thread here; it must not run on a dead object.
    if (fState->thread.Joinable()) {
        if (fState->thread.Id() == std::this_thread::get_id()) {
            fState->thread.Retire();
        } else {
            fState->lock.ReleaseFully();
            fState->queue.Wake();
            fState->thread.Join();
        }
    }
}

thread_id BLooper::Run()
{
    // Its own hold on the state: the new thread may run, quit and delete the looper, and with it the last
    // other hold, before this thread has woken from the wait below and let go of the mutex.
    std::shared_ptr<LooperState> held = fState;
    LooperState& state = *held;
    std::unique_lock guard(state.startMutex);
    if (state.thread.Joinable() || state.loopThreadId != -1)
        return B_BUSY;
    // Named after the looper, so that top -H, perf and debuggers tell the threads apart.
    status_t started = state.thread.Start(Name(), [this, shared = fState] { ThreadMain(this, shared); });
    if (started != B_OK)
        return started;
    state.threadAssigned = true;
    state.started.notify_all();
    state.started.wait(guard, [&] { return state.loopThreadId != -1; });
    return state.loopThreadId;
}

void BLooper::ThreadMain(BLooper* looper, std::shared_ptr<LooperState> state)
{
    {
        // The thread may quit and retire itself at its first message: Run must have stored it by then.
        std::unique_lock guard(state->startMutex);
        state->loopThread = std::this_thread::get_id();
        state->loopThreadId = gettid();
        state->started.notify_all();
        state->started.wait(guard, [&] { return state->threadAssigned; });
    }
    looper->Loop();
    if (state->deleteWhenDone) {
        state->thread.Retire();
        delete looper;
    }
}

void BLooper::RunLoopOnCallingThread()
{
    fState->loopThread = std::this_thread::get_id();
    fState->loopThreadId = gettid();
    Loop();
}

// The lock is held through a run of dispatches and let go between two of them only when another thread
// waits for it: a flood then costs no lock traffic per message.
void BLooper::Loop()
{
    LooperState& state = *fState;
    while (!state.terminating) {
        state.queue.BeginBatch();
        BMessage* message = state.queue.Next();
        if (message == nullptr) {
            if (!Sleep())
                break;
            continue;
        }
        if (state.terminating || state.lock.Acquire() != B_OK)
            break;
        bool locked = true;
        for (; message != nullptr; message = state.queue.Next()) {
            Dispatch(message);
            state.queue.Done();
            if (state.terminating)
                break;
            if (state.lock.HasWaiters()) {
                EndPass();
                state.lock.Release();
                if (state.terminating || state.lock.Acquire() != B_OK) {
                    locked = false;
                    break;
                }
            }
        }
        if (locked) {
            if (!state.terminating)
                EndPass();
            state.lock.Release();
        }
        // A queue that never runs dry must not starve the descriptor.
        if (system_time() - state.lastDescriptorCheck >= kBusyDescriptorInterval)
            CheckDescriptor();
    }
}

void BLooper::EndPass()
{
    try {
        PassEnded();
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory("the end of a pass");
    }
}

// A handler that runs out of memory loses the message it was handling, not the process: what the looper
// holds (a window's whole log) must outlive a moment without memory.
void BLooper::Dispatch(BMessage* message)
{
    fCurrentMessage = message;
    try {
        DispatchMessage(message);
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory("a message");
    }
    fCurrentMessage = nullptr;
}

// Waits for a post, the subclass's descriptor or QueueDrained's time-out. False when the loop must end.
bool BLooper::Sleep()
{
    LooperState& state = *fState;
    if (state.terminating || state.lock.Acquire() != B_OK)
        return false;
    bigtime_t timeout;
    try {
        timeout = QueueDrained();
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory("the queue's end");
        timeout = kBusyDescriptorInterval; // soon again, without spinning
    }
    const int descriptor = WaitDescriptor();
    const int32 wakeAfter = timeout == B_INFINITE_TIMEOUT ? 1 : PostsBeforeWake();
    state.lock.Release();
    if (state.terminating)
        return false;

    pollfd fds[2] = { { state.queue.WakeDescriptor(), POLLIN, 0 }, { descriptor, POLLIN, 0 } };
    timespec storage;
    if (!state.queue.PrepareToSleep(uint32(std::max<int32>(wakeAfter, 1)), &timeout))
        return !state.terminating;
    const int ready = ppoll(fds, descriptor >= 0 ? 2 : 1, ToTimespec(timeout, &storage), nullptr);
    state.queue.Awake();
    state.lastDescriptorCheck = system_time();
    if (ready <= 0)
        return !state.terminating;
    // Cleared before the queue is taken again, so a post in between leaves the counter set, not lost.
    if (fds[0].revents & POLLIN)
        state.queue.ClearWake();
    if (descriptor >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
        if (state.terminating || state.lock.Acquire() != B_OK)
            return false;
        GuardedDescriptorReady();
        state.lock.Release();
    }
    return !state.terminating;
}

void BLooper::GuardedDescriptorReady()
{
    try {
        DescriptorReady();
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory("its descriptor");
    }
}

void BLooper::CheckDescriptor()
{
    LooperState& state = *fState;
    state.lastDescriptorCheck = system_time();
    if (state.terminating || state.lock.Acquire() != B_OK)
        return;
    const int descriptor = WaitDescriptor();
    if (descriptor >= 0) {
        pollfd fd = { descriptor, POLLIN, 0 };
        if (poll(&fd, 1, 0) > 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR)))
            GuardedDescriptorReady();
    }
    state.lock.Release();
}

void BLooper::Quit()
{
    std::shared_ptr<LooperState> state = fState;
    if (IsLooperThread()) {
        state->deleteWhenDone = true;
        StopLoop();
        return;
    }
    // Holding the lock means the thread is between two dispatches and cannot be quitting on its own.
    if (!state->lock.IsHeldByCaller() && state->lock.Acquire() != B_OK)
        return;
    state->terminating = true;
    LooperState::Unregister(this);
    state->lock.Terminate();
    state->lock.ReleaseFully();
    if (state->thread.Joinable()) {
        state->queue.Wake();
        state->thread.Join();
    }
    delete this;
}

void BLooper::StopLoop()
{
    fState->terminating = true;
    fState->lock.Terminate();
    fState->queue.Wake();
}

bool BLooper::IsQuitting() const
{
    return fState->terminating;
}

bool BLooper::QuitRequested()
{
    return true;
}

status_t BLooper::PostMessage(const BMessage* message)
{
    if (message == nullptr)
        return B_BAD_VALUE;
    // Held until the post is done: once the message is queued the looper may handle it, quit and delete
    // itself before the post has finished waking it. The poster's thread keeps the state of the looper it
    // posted to last: a stream of posts to one looper then never touches the count of references, whose
    // locked update would wait each time for the copy just written to reach the looper's thread.
    thread_local std::shared_ptr<LooperState> tPostedTo;
    if (tPostedTo.get() != fState.get())
        tPostedTo = fState;
    LooperState* state = tPostedTo.get();
    if (state->terminating)
        return B_NO_INIT;
    return state->queue.Post(*message);
}

status_t BLooper::PostMessage(uint32 what)
{
    BMessage message(what);
    return PostMessage(&message);
}

// Neither Lock form may call another member: `this` may be a dangling pointer here.
bool BLooper::Lock()
{
    return LockLooper(this, B_INFINITE_TIMEOUT) == B_OK;
}

status_t BLooper::LockWithTimeout(bigtime_t timeout)
{
    return LockLooper(this, timeout);
}

status_t BLooper::LockLooper(BLooper* looper, bigtime_t timeout)
{
    // The looper may already be deleted: only the registry is asked until it is known to be alive.
    std::shared_ptr<LooperState> state = LooperState::Find(looper);
    if (state == nullptr)
        return B_BAD_VALUE;
    return state->lock.Acquire(timeout);
}

void BLooper::Unlock()
{
    fState->lock.Release();
}

bool BLooper::IsLocked() const
{
    return fState->lock.IsHeldByCaller();
}

void BLooper::DispatchMessage(BMessage* message)
{
    if (message->what == B_QUIT_REQUESTED) {
        if (QuitRequested())
            Quit();
        return;
    }
    MessageReceived(message);
}

void BLooper::MessageReceived(BMessage*)
{
}

thread_id BLooper::Thread() const
{
    return fState->loopThreadId;
}

bool BLooper::IsLooperThread() const
{
    return fState->loopThread.load() == std::this_thread::get_id();
}
