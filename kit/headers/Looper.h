#pragma once

// BLooper: a thread, a FIFO message queue and a lock.
//
// Threads:
//   - PostMessage may be called from any thread, at any time while the looper exists, without holding any
//     lock. It never blocks and never drops a message: the queue grows as needed. Once the looper is
//     quitting it refuses new messages (B_NO_INIT); what is still queued then is deleted with the looper.
//   - MessageReceived and the other hooks run on the looper's own thread, one message at a time, with the
//     looper locked. The loop takes the whole queue at once: what a hook posts comes in the next batch. It
//     keeps the lock through a batch, and lets it go between two dispatches only when another thread waits
//     for it; PassEnded runs each time it stops dispatching so.
//   - Lock is recursive for its holder. From another thread it waits until the looper is between two
//     dispatches; waiting threads get the lock in the order they asked. On a looper that is quitting, or that
//     no longer exists, it returns false.
//   - Quit, from the looper's thread: the loop ends after the current dispatch and the object deletes itself;
//     the thread ends right after (BApplication::Run waits for such threads before it returns). From another
//     thread, which should hold the lock (Quit takes it otherwise, and does nothing if that fails): the
//     thread is ended and joined, the object deleted, and Quit returns. Either way no thread outlives the
//     object.
//
// Subclasses that must wait on something besides the queue (a window waits on its display connection too)
// override WaitDescriptor, DescriptorReady and QueueDrained; those that put work off while messages come in
// a run override PassEnded and PostsBeforeWake.

#include <Handler.h>
#include <SupportDefs.h>

#include <memory>

class BMessage;

enum {
    B_LOW_PRIORITY = 5,
    B_NORMAL_PRIORITY = 10,
    B_DISPLAY_PRIORITY = 15,
    B_URGENT_DISPLAY_PRIORITY = 20,
    B_REAL_TIME_PRIORITY = 100,
};

const int32 B_LOOPER_PORT_DEFAULT_CAPACITY = 200;

namespace kit {
struct LooperState;
}

class BLooper : public BHandler {
public:
    // No thread runs until Run. The priority and capacity are accepted for compatibility; the queue is
    // unbounded and the thread runs at the normal priority.
    explicit BLooper(const char* name = nullptr, int32 priority = B_NORMAL_PRIORITY,
        int32 portCapacity = B_LOOPER_PORT_DEFAULT_CAPACITY);
    ~BLooper() override;

    // Starts the looper's thread and returns at once with its id. Messages posted earlier are dispatched
    // first, in order. A thread that cannot start is a negative status instead: B_NO_MEMORY when the system
    // has no room for another thread, B_BUSY when the looper runs already. The looper is then as it was
    // before Run: what was posted waits, Run may be tried again, and the creator quits it (Lock, Quit).
    virtual thread_id Run();
    virtual void Quit();
    // Asked on B_QUIT_REQUESTED; true lets the looper quit. The base says yes.
    virtual bool QuitRequested();

    // Queues a copy of the message; the caller keeps its own.
    status_t PostMessage(const BMessage* message);
    status_t PostMessage(uint32 what);

    bool Lock();
    status_t LockWithTimeout(bigtime_t timeout);
    void Unlock();
    bool IsLocked() const; // by the calling thread

    // Routes one message; the base handles B_QUIT_REQUESTED and passes the rest to MessageReceived.
    virtual void DispatchMessage(BMessage* message);
    void MessageReceived(BMessage* message) override;

    thread_id Thread() const;
    bool IsLooperThread() const; // is the caller the looper's thread?
    // The message being dispatched, null between dispatches.
    BMessage* CurrentMessage() const { return fCurrentMessage; }

protected:
    // Another descriptor for the looper's thread to wait on, or -1. Asked with the looper locked, each time
    // the thread is about to sleep.
    virtual int WaitDescriptor() const { return -1; }
    // WaitDescriptor is readable, hung up or in error: the subclass must consume what is there (or stop
    // naming the descriptor), else the thread wakes again at once. Also asked every few milliseconds while
    // the queue never runs dry. Runs on the looper's thread, looper locked.
    virtual void DescriptorReady() { }
    // The queue has run dry and the thread is about to sleep. Returns how long it may sleep at most
    // (B_INFINITE_TIMEOUT: until a message or the descriptor wakes it). Runs on the looper's thread, locked.
    virtual bigtime_t QueueDrained() { return B_INFINITE_TIMEOUT; }
    // While the thread sleeps out a finite QueueDrained time-out, how many posts must wait before one wakes
    // it. The base's 1 wakes it for the first; a subclass that only gathers messages until its time-out (a
    // window waiting for its next frame) lets a flood pile up a while, one wake-up for many messages. Asked
    // right after QueueDrained, on the looper's thread, locked.
    virtual int32 PostsBeforeWake() const { return 1; }
    // The loop stops dispatching for now: the batch is done, or another thread waits for the lock and gets
    // it next. Work put off while a run of messages was handled must be done here. On the looper's thread,
    // locked.
    virtual void PassEnded() { }

    // Runs the loop on the calling thread until the looper quits; for BApplication::Run. The caller keeps
    // the object: a Quit on such a loop ends it without deleting anything.
    void RunLoopOnCallingThread();
    // Asks the loop to stop after the current dispatch without deleting anything.
    void StopLoop();
    bool IsQuitting() const;
    // Lock for a looper that may be gone already: asks the registry of live loopers before touching it.
    static status_t LockLooper(BLooper* looper, bigtime_t timeout = B_INFINITE_TIMEOUT);

private:
    friend struct kit::LooperState;
    static void ThreadMain(BLooper* looper, std::shared_ptr<kit::LooperState> state);
    void Loop();
    void Dispatch(BMessage* message);
    void EndPass(); // PassEnded, surviving a lack of memory
    bool Sleep();
    void CheckDescriptor();
    void GuardedDescriptorReady(); // DescriptorReady, surviving a lack of memory

    std::shared_ptr<kit::LooperState> fState;
    // Written for every dispatch, so away from fState, which every post reads.
    alignas(64) BMessage* fCurrentMessage = nullptr;
};
