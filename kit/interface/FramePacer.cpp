#include "FramePacer.h"

#include <algorithm>

namespace kit {

namespace {

// A line every 5 ms (200 a second) is a trickle: each gets a frame of its own within a few milliseconds.
// At ten thousand a second dozens have come by the time a trickle's spacing has passed: a stream.
const int32 kTrickleMessages = 2;
const bigtime_t kTrickleSpacing = 4'000;

// Only a flood (many messages in the frame so far) is gathered: a stream the window keeps up with easily
// goes on waking it for each message, and the window settles right after its last one. When gathering,
// enough that a flood wakes the window a few hundred times a second rather than for each line, few enough
// that it never fills the queue's ring.
const int32 kFloodMessagesPerFrame = 256;
const int32 kPostsPerWakeWhileWaiting = 1024;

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

int32 FramePacer::PostsBeforeWake() const
{
    return fWaitingForFrame && fMessages >= kFloodMessagesPerFrame ? kPostsPerWakeWhileWaiting : 1;
}

} // namespace kit
