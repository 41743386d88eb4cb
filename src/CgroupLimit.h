#pragma once

#include <SupportDefs.h>

#include <string>

// The memory limit the kernel holds this process to through its control groups: the lowest of cgroup v2's
// memory.max and memory.high, and v1's memory.limit_in_bytes, over the process's group and every group
// above it (each bounds all below it), wherever those hierarchies are mounted. Beyond memory.max (or v1's
// limit) the kernel kills; beyond memory.high it stalls the process to reclaim. Neither fails an
// allocation, so a program that wants to live must stay under them itself.
//
// Reads a handful of small files; any thread may call it.
struct TCgroupLimit {
    // 0 when nothing limits the process (no group has a limit, or no memory controller is mounted).
    uint64 bytes = 0;
    // The file that set it, to name in what is said to the person.
    std::string file;
};

// root is put before every path read (/proc/self/cgroup, /proc/self/mountinfo and the mounts they name):
// empty for the system itself, a folder laid out the same way in tests.
TCgroupLimit ReadCgroupLimit(const std::string& root = "");
