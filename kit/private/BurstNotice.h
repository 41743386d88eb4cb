#pragma once

// Which of a program's complaints on stderr to say, so that a cause that keeps coming back (another program
// holding the pointer while a menu is asked for again and again, an X error repeated by every paint) is said
// once per burst rather than once each time. A burst is a run of the same cause with less than the quiet
// time between any two: a cause that comes back after that is news again, and said again.
//
// Causes are the caller's words for them (the message itself will do). Only the most recent few are kept:
// one pushed out by newer ones is said the next time it comes.
//
// Threads: any; each call takes the notice's lock.

#include <SupportDefs.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace kit {

class BurstNotice {
public:
    static constexpr bigtime_t kQuiet = 10'000'000;

    explicit BurstNotice(bigtime_t quiet = kQuiet)
        : fQuiet(quiet)
    {
    }

    // True when `cause`, come up at `now`, is to be said: it begins a burst.
    bool ShouldSay(const std::string& cause, bigtime_t now)
    {
        std::lock_guard guard(fLock);
        auto found = std::find_if(
            fCauses.begin(), fCauses.end(), [&](const Cause& known) { return known.words == cause; });
        if (found != fCauses.end()) {
            bool news = now - found->lastSeen >= fQuiet;
            found->lastSeen = now;
            return news;
        }
        if (fCauses.size() >= kKept) {
            fCauses.erase(std::min_element(fCauses.begin(), fCauses.end(),
                [](const Cause& a, const Cause& b) { return a.lastSeen < b.lastSeen; }));
        }
        fCauses.push_back(Cause { cause, now });
        return true;
    }

private:
    static constexpr size_t kKept = 32;

    struct Cause {
        std::string words;
        bigtime_t lastSeen;
    };

    std::mutex fLock;
    bigtime_t fQuiet;
    std::vector<Cause> fCauses;
};

} // namespace kit
