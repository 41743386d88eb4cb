#pragma once

// How long a test waits for something that should happen before it gives up and fails: long enough for a
// sanitizer build on a machine busy with other builds, so that only a hang waits it out.

#include <SupportDefs.h>

#include <chrono>

// In microseconds, as system_time() counts them.
inline constexpr bigtime_t kPatience = 10'000'000;
inline constexpr std::chrono::microseconds kPatienceDuration { kPatience };
