#pragma once

// BApplication: the one application object, reachable as be_app. Its loop runs on the thread that calls Run
// (in practice the main thread), and Run returns once the application has quit and every window it knew has
// closed.
//
// B_QUIT_REQUESTED asks QuitRequested: the base asks each window that is not already closing to quit, and
// says yes only when all of them did. The windows are asked on the application's thread, each with its lock
// held, and quit there when they agree. A window still open when the loop ends some other way (Quit on the
// application's thread) is quit without asking before Run returns.
//
// A single-launch application (see IsSingleLaunch) runs once per user and display: its first window holds
// the launch there, and a copy started while it runs brings that window to the front and ends, with status
// 0, as that window is made.
//
// Threads: CountWindows, and the windows' own calls (kit/private/ApplicationAccess.h), may be called
// from any thread; they take at most the application's window list lock, never the application's looper
// lock.

#include <Looper.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace kit {
struct ApplicationAccess;
}

class BApplication : public BLooper {
public:
    // Reads the executable's resources. The display is the windows' business: the first window checks it
    // (and ends the process with a line naming it when it cannot be used).
    explicit BApplication(const char* signature);
    ~BApplication() override;

    // Runs the loop on the calling thread; returns once the application has quit.
    thread_id Run() override;
    // From the application's thread: ends the loop after the current dispatch. From another thread: posts
    // B_QUIT_REQUESTED. The object is not deleted; its creator deletes it.
    void Quit() override;
    bool QuitRequested() override;

    const char* Signature() const { return fSignature.c_str(); }
    int32 CountWindows() const;
    // From the executable's 'APPF' resource; an executable without one may be launched many times.
    bool IsSingleLaunch() const { return fSingleLaunch; }

private:
    friend struct kit::ApplicationAccess;
    // The kit's own, for BWindow (kit/private/ApplicationAccess.h). Windows are kept as loopers so that the
    // application kit needs nothing of the interface kit; a window marks itself closing before it asks its
    // own QuitRequested, and the application never asks a closing window.
    void RegisterWindow(BLooper* window);
    void UnregisterWindow(BLooper* window);
    void SetWindowClosing(BLooper* window, bool closing);
    // True once, for the window that is to hold the launch, when the application is single launch.
    bool TakeLaunchClaim();

    struct WindowEntry {
        BLooper* window;
        bool closing;
    };
    void ReadLaunchFlags();
    bool QuitWindow(BLooper* window, bool ask);
    BLooper* NextWindowToClose();
    void WaitForWindowsToClose();

    std::string fSignature;
    bool fSingleLaunch = false;
    std::atomic<bool> fLaunchClaimTaken { false };
    mutable std::mutex fWindowsLock;
    std::condition_variable fWindowsGone;
    std::vector<WindowEntry> fWindows;
};

extern BApplication* be_app;
