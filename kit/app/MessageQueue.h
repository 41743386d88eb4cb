#pragma once

// A looper's queue: any thread posts, the looper's thread takes, in the order the posts were made.
//
// A post goes into a ring of messages without a lock (MessageRing.h). Only when the ring is full (the
// looper's thread has fallen far behind) does a post take the slower path: a copy of its own on a list under
// a mutex, marked with the ring's ticket count at that moment. Such a message goes before every ring message
// posted after it, so each poster's messages, and every message posted after another has been seen posted,
// come out in the order they went in, whichever path each took.
//
// Waking: the looper's thread sleeps on a descriptor (WakeDescriptor). A poster writes to it only when the
// thread sleeps and asked to be woken by as many messages as are now waiting: one, usually, so the first post
// into an empty queue wakes it; many while it only gathers until a time-out of its own, so a flood wakes it
// once per that many posts rather than once a line.
//
// Threads: Post from any thread; everything else on the looper's thread alone.

#include "MessageRing.h"

#include <Message.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace kit {

class MessageQueue {
public:
    MessageQueue();
    ~MessageQueue();

    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    // Queues a copy of the message: B_OK, or B_NO_MEMORY with nothing queued when the copy cannot be had.
    // Never blocks.
    status_t Post(const BMessage& message);

    // Fixes what the batch taken next holds: every message posted until now, and nothing posted later.
    void BeginBatch();
    // The batch's next message, in order; null at its end, or where a post is still being copied (that
    // post's poster then wakes the thread if it sleeps). Valid until Done.
    BMessage* Next();
    // The message Next handed out is handled; its place goes back to the posters.
    void Done();

    // The thread is about to sleep for `timeout` at most and asks to be woken once `wakeAfter` messages (at
    // least 1) wait. False, and no sleep, when the thread should take the queue again first; the timeout may
    // come back shorter.
    bool PrepareToSleep(uint32 wakeAfter, bigtime_t* timeout);
    // The thread is awake again: posts need not wake it.
    void Awake();
    int WakeDescriptor() const { return fWakeFd; }
    void ClearWake();
    void Wake();

private:
    // A message that went the slower way, and the ring ticket it goes before.
    struct Overflow {
        uint64 before;
        std::unique_ptr<BMessage> message;
    };

    status_t PostOverflow(const BMessage& message);
    void TakeOverflow();
    // After a post became visible to the thread: wakes it if it sleeps and enough wait for it now, counted
    // from the ring's tickets taken up to and with this post (UINT64_MAX: whatever the count).
    void WakeIfWanted(uint64 tickets);

    MessageRing fRing;
    int fWakeFd = -1;

    // Shared with posters.
    std::mutex fOverflowMutex;
    std::vector<Overflow> fOverflow;
    std::vector<std::unique_ptr<BMessage>> fSpare; // handled overflow messages, to copy the next ones into
    std::atomic<uint64> fOverflowPosted { 0 };
    // Read by every post, written when the thread goes to sleep and wakes: a line apart from both the
    // posters' and the thread's busy fields.
    alignas(64) std::atomic<uint32> fSleepingFor { 0 }; // 0 while awake; else how many waiting wake it
    std::atomic<uint64> fSleepHead { 0 }; // the first ticket not taken, while the thread sleeps

    // The looper thread's own, written for each message.
    alignas(64) uint64 fHead = 0; // the first ring ticket not yet handled
    uint64 fLimit = 0; // the end of the batch in ring tickets
    uint64 fOverflowTaken = 0;
    std::vector<Overflow> fTaken; // overflow messages taken from the list, waiting for their turn
    size_t fTakenNext = 0;
    std::vector<std::unique_ptr<BMessage>> fSpent; // overflow messages handled, for the spares
    bool fFromRing = false; // where the message Next handed out came from
    bool fOverflowStalled = false; // the last taking of the overflow found no memory for it
};

} // namespace kit
