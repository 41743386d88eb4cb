#include "Unwinder.h"

#include <mutex>

namespace kit {

namespace {

struct Unwound { };

} // namespace

// One exception through std::call_once's pthread_once, the very path that needs it, loads glibc's unwinder;
// a flag of its own each time, since a once-call that threw stays to be done.
void LoadUnwinder()
{
    std::once_flag flag;
    try {
        std::call_once(flag, [] { throw Unwound(); });
    } catch (const Unwound&) {
    }
}

} // namespace kit
