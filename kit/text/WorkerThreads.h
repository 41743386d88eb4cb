#pragma once

// Starting the packers' threads, which live as long as the process.

#include <exception>
#include <thread>

namespace kit {

// Starts threads running `work` until `started` reaches `wanted`, under the caller's lock. A thread that
// cannot be started now is tried again the next time.
inline void StartWorkers(int* started, int wanted, void (*work)())
{
    while (*started < wanted) {
        try {
            std::thread(work).detach();
        } catch (const std::exception&) {
            return;
        }
        (*started)++;
    }
}

} // namespace kit
