#pragma once

// Makes sure an exception can always be unwound through the C library's own frames.
//
// glibc loads libgcc_s the first time an exception passes through one of its frames that has a clean-up
// (pthread_once's, which std::call_once runs its function inside: RE2 builds its programs so, and a
// std::bad_alloc thrown there passes through it), and ends the process with "libgcc_s.so.1 must be installed
// for unwinding to work" when that load finds no memory. Loaded once while memory is there, it stays.
//
// Any thread may call it, any number of times; BApplication calls it as it starts.

namespace kit {

void LoadUnwinder();

} // namespace kit
