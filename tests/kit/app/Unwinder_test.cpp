// An exception thrown inside std::call_once when no memory is left, as RE2 throws std::bad_alloc while it
// builds a program on a thread that ran out: glibc must unwind it through pthread_once's frame, and the
// first time it does so it loads libgcc_s, which with no memory ends the process with "libgcc_s.so.1 must
// be installed for unwinding to work". An application loads it as it starts, so the exception is caught.
//
// The case runs in a process of its own (a death test re-executes the binary), whose address space is then
// limited to a little more than it has and used up.

#include <Application.h>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

// Where each allocation goes, so that the compiler cannot leave it out.
void* volatile gTaken;

bool Take(size_t size)
{
    gTaken = malloc(size);
    return gTaken != nullptr;
}

void UseUpAddressSpace()
{
    long pages = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (statm == nullptr || fscanf(statm, "%ld", &pages) != 1)
        _exit(3);
    fclose(statm);
    rlimit limit {};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (32 << 20);
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        _exit(4);
    // Every size in turn down to the smallest: the allocator keeps freed chunks in lists of one size each,
    // and a small allocation later would find one there.
    for (size_t chunk = size_t(1) << 20; chunk > 4096; chunk /= 2) {
        while (Take(chunk)) { }
    }
    for (size_t size = 4096; size > 0; size -= 8) {
        while (Take(size)) { }
    }
}

[[noreturn]] void StartThenThrowThroughCallOnceWithNoMemory()
{
    BApplication application("application/x-vnd.kelvane-unwinder-test");
    UseUpAddressSpace();
    std::once_flag flag;
    try {
        std::call_once(flag, [] { throw std::bad_alloc(); });
    } catch (const std::bad_alloc&) {
        _exit(0);
    }
    _exit(5);
}

} // namespace

TEST(Unwinder, AnApplicationCatchesABadAllocThrownInCallOnceWithNoMemoryLeft)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve terabytes of address space: no limit on it leaves them room";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StartThenThrowThroughCallOnceWithNoMemory(), ::testing::ExitedWithCode(0), "");
}
