#include "ApplicationDisplay.h"

#include <Application.h>

#include "ApplicationAccess.h"
#include "WindowBackend.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

void kit::RequireDisplay()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::string error;
        if (CheckDisplay(&error))
            return;
        fprintf(stderr, "%s: %s\n", program_invocation_short_name,
            error.empty() ? "cannot open display" : error.c_str());
        exit(1);
    });
}

void kit::HoldLaunchOrEnd(BApplication* application, WindowBackend* window)
{
    if (application == nullptr || !kit::ApplicationAccess::TakeLaunchClaim(application))
        return;
    // The running copy has been raised instead; a second one would only confuse. Whoever started this one
    // from a terminal learns why nothing new opened.
    if (!window->ClaimLaunch(application->Signature())) {
        fprintf(stderr, "%s: already running; showing its window\n", program_invocation_short_name);
        exit(0);
    }
}
