#pragma once

// What the benchmarks read off the machine as they go: a clock, and the memory the process holds.

#include <SupportDefs.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace bench {

// Seconds on the steady clock.
inline double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The resident set in bytes, from /proc/self/statm; `program` names the benchmark when it cannot be read.
inline int64 Resident(const char* program)
{
    FILE* file = fopen("/proc/self/statm", "r");
    long size = 0;
    long resident = 0;
    if (file == nullptr || fscanf(file, "%ld %ld", &size, &resident) != 2) {
        fprintf(stderr, "%s: cannot read /proc/self/statm: ", program);
        perror(nullptr);
        exit(1);
    }
    fclose(file);
    return int64(resident) * sysconf(_SC_PAGESIZE);
}

} // namespace bench
