#include <SupportDefs.h>

#include <cstring>
#include <ctime>

const char* strstatus(status_t status)
{
    if (status == B_OK)
        return "No error";
    if (status == B_ERROR)
        return "General error";
    // Every other code the kits use is a negated errno value.
    if (status < 0 && status > -4096)
        return strerror(-status);
    return "Unknown error";
}

bigtime_t system_time()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return bigtime_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}
