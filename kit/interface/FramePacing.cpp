#include <Window.h>

#include <algorithm>

namespace kit {

namespace {

// A line every 5 ms (200 a second) is a trickle: each gets a frame of its own within a few milliseconds.
// At ten thousand a second dozens have come by the time a trickle's spacing has passed: a stream.
const int32 kTrickleMessages = 2;
const bigtime_t kTrickleSpacing = 4'000;

} // namespace

bigtime_t FrameDelay(bigtime_t sinceLastFrame, int32 messagesSinceLastFrame)
{
    bigtime_t spacing = messagesSinceLastFrame <= kTrickleMessages ? kTrickleSpacing : kFrameInterval;
    return std::max<bigtime_t>(0, spacing - sinceLastFrame);
}

} // namespace kit
