#pragma once

// The kit's own ways into the application object, which its public header keeps private: windows make
// themselves known to it and say when they close, and the first window takes the launch claim. The
// application kit never sees this header, so that it knows nothing of windows.
//
// Threads: any; each takes at most the application's window list lock (Application.h).

#include <Application.h>

namespace kit {

struct ApplicationAccess {
    static void RegisterWindow(BApplication* application, BLooper* window)
    {
        application->RegisterWindow(window);
    }
    static void UnregisterWindow(BApplication* application, BLooper* window)
    {
        application->UnregisterWindow(window);
    }
    static void SetWindowClosing(BApplication* application, BLooper* window, bool closing)
    {
        application->SetWindowClosing(window, closing);
    }
    static bool TakeLaunchClaim(BApplication* application) { return application->TakeLaunchClaim(); }
};

} // namespace kit
