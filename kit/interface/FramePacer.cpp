#include "FramePacer.h"

#include <algorithm>

namespace kit {

namespace {

// A line every 5 ms (200 a second) is a trickle: each gets a frame of its own within a few milliseconds.
// At ten thousand a second dozens have come by the time a trickle's spacing has passed: a stream.
const int32 kTrickleMessages = 2;
const bigtime_t kTrickleSpacing = 4'000;

// Once a stream has begun (more than a trickle's messages since the last frame), a window asleep until its
// next frame is not woken for each post: more messages only put the frame off (FrameDelay), so waking
// for them would paint nothing sooner, and a stream of ten thousand lines a second would cost both threads
// a wake-up for every few lines. The lines are taken when the frame is due, the window settles with that
// frame as it would anyway, and a flood still wakes it after this many, few enough that it never fills the
// queue's ring.
const int32 kPostsPerWakeWhileWaiting = 1024;
// Past this many messages in a frame a stream is a flood: its frames are painted on time, also part-way
// through a batch; a slower stream's batch is painted whole, so that none of its lines waits another frame.
const int32 kFloodMessagesPerFrame = 256;

} // namespace

void FramePacer::Painted(bigtime_t now)
{
    fLastPaint = now;
    fMessages = 0;
    fResized = false;
}

bigtime_t FramePacer::FrameDelay(bigtime_t sinceLastFrame, int32 messages)
{
    bigtime_t spacing = messages <= kTrickleMessages ? kTrickleSpacing : kFrameInterval;
    return std::max<bigtime_t>(0, spacing - sinceLastFrame);
}

bool FramePacer::FrameDueUnderLoad(bigtime_t now) const
{
    return (!fWaitingForFrame || fMessages >= kFloodMessagesPerFrame) && now - fLastPaint >= kFrameInterval;
}

int32 FramePacer::PostsBeforeWake() const
{
    return fWaitingForFrame && fMessages > kTrickleMessages ? kPostsPerWakeWhileWaiting : 1;
}

} // namespace kit
