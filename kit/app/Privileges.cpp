/*
 * Empties the calling thread's capability sets, bars regaining privileges through exec, and
 * detects root.
 */
#include <Privileges.h>

#include <sys/capability.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>

status_t drop_privileges()
{
    status_t status = B_OK;
    cap_t none = cap_init();
    if (none == nullptr) {
        status = -errno;
    } else {
        if (cap_set_proc(none) != 0)
            status = -errno;
        cap_free(none);
    }
    // Set even when clearing failed above; the first error is the one returned.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 && status == B_OK)
        status = -errno;
    return status;
}

bool running_as_root()
{
    // A set-user-ID root program started by user 1000 has only the effective id 0.
    return getuid() == 0 || geteuid() == 0;
}
