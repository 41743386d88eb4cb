#pragma once

// An allocator that fails when a test says so, for tests of what runs out of memory: a test binary that
// builds FailingAllocator.cpp in has the global operator new replaced by one that throws std::bad_alloc
// (or, without exceptions, returns null) whenever AllocationFails() is true, as it would with the address
// space used up. The binary defines AllocationFails, for the threads and the moments it chooses.

namespace kit::test {

// Asked on every allocation, on the allocating thread: it must allocate nothing itself.
bool AllocationFails();

} // namespace kit::test
