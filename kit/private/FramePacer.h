#pragma once

// When a window paints what has become invalid, reads its display connection, and lets a post wake it.
//
// A line arriving in a quiet log is shown at once: the window paints as soon as its queue has drained. Only
// while messages keep coming does it gather them, painting at most once per display refresh, so that a
// flood costs one paint a frame rather than one a line. A trickle (a message or two since the last frame)
// may be painted sooner than a frame after the last, but no more than a few times a frame. While it waits
// for the next frame during a stream, a post wakes it only once many have come: a stream costs one wake-up
// per frame or per many lines, and what came is drawn in the frame it would have been drawn in anyway.
//
// Bookkeeping only, over times the window reads from its clock: the window tells the pacer what happened
// and asks it the three questions, so that the policy is tested without a thread or a display.
//
// Threads: the window's thread, or any holding its lock.

#include <SupportDefs.h>

namespace kit {

class FramePacer {
public:
    static constexpr bigtime_t kFrameInterval = 16'667; // about 60 frames a second

    // What happened.
    void MessageHandled() { fMessages++; }
    void Painted(bigtime_t now);
    void EventsRead(bigtime_t now) { fLastEventCheck = now; }
    // The window's size changed: until the next paint, painting waits for the frame however few messages
    // came, so that a storm of resizes costs one paint (and one new back buffer) a frame.
    void Resized() { fResized = true; }
    // The queue ran dry with nothing to paint: what was handled since the last paint changed nothing shown
    // (a Matches window's feed asking for newer text, say), and the next line is a trickle's, not a stream's.
    void DrainedWithNothingToPaint() { fMessages = 0; }

    // Whether the window is going to sleep until the next frame (so that a flood's posts are gathered), or
    // not (it woke, or goes on at once).
    void SleepsUntilFrame(bool sleeps) { fWaitingForFrame = sleeps; }
    // The loop has handled a batch of messages. The first after a sleep until the frame holds what a stream
    // brought for that frame: it is painted once the batch is done, not part-way through (a flood's is
    // painted on time, part-way through or not).
    void PassEnded() { fWaitingForFrame = false; }

    // 1. Whether to paint now. With the queue drained: 0 to paint now, else how long until the frame.
    bigtime_t DelayWhenDrained(bigtime_t now) const
    {
        return FrameDelay(now - fLastPaint, fResized ? kFrameMessages : fMessages);
    }
    // While messages keep coming without the queue running dry: a frame is due.
    bool FrameDueUnderLoad(bigtime_t now) const;
    // 2. Under load, the connection is read once a frame too; and the clock is read only every few messages
    // (reading it costs about as much as appending a line).
    bool EventsDueUnderLoad(bigtime_t now) const { return now - fLastEventCheck >= kFrameInterval; }
    bool ClockDue() const { return fMessages % kMessagesPerClockReading == 0; }
    // 3. How many posts it takes to wake the window.
    int32 PostsBeforeWake() const;

    // For tests: the delay after `sinceLastFrame` with `messages` handled since it.
    static bigtime_t FrameDelay(bigtime_t sinceLastFrame, int32 messages);

private:
    static constexpr int32 kMessagesPerClockReading = 8;
    static constexpr int32 kFrameMessages = 1 << 20; // as many as any frame waits for

    bigtime_t fLastPaint = 0;
    bigtime_t fLastEventCheck = 0;
    int32 fMessages = 0; // handled since the last paint
    bool fWaitingForFrame = false;
    bool fResized = false; // since the last paint
};

} // namespace kit
