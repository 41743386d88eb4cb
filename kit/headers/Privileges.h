#pragma once

// Giving up the privileges a program was started with (a file capability such as cap_net_bind_service, or
// root's), once it has done what needed them.
//
// Linux keeps capabilities and the no-new-privileges flag per thread, and a thread starts with those of the
// thread that started it. A call covers the calling thread and every thread it starts afterwards, so a whole
// process is covered when the call comes before any other thread starts, or when each thread makes it.

#include <SupportDefs.h>

// Empties the calling thread's permitted, effective and inheritable capability sets (the ambient set goes
// with them) and sets no-new-privileges, so that no program it runs can gain any back. Both are tried;
// returns B_OK, or why the first that failed did not work.
status_t drop_privileges();

// True when the process runs as root (its real or effective user is 0), with or without capabilities.
bool running_as_root();
