#include <Application.h>

#include "LooperState.h"
#include "Unwinder.h"

#include <AppDefs.h>
#include <Message.h>
#include <Resources.h>

#include <algorithm>
#include <cstring>

BApplication* be_app = nullptr;

namespace {

const type_code kAppFlagsType = type_code(FourCC("APPF"));
// The launch-mode bits of 'APPF'; all clear means single launch.
const uint32 kLaunchMask = 0x3;

} // namespace

BApplication::BApplication(const char* signature)
    : BLooper("application")
    , fSignature(signature ? signature : "")
{
    be_app = this;
    // Before anything can run short of memory (see Unwinder.h).
    kit::LoadUnwinder();
    ReadLaunchFlags();
}

BApplication::~BApplication()
{
    if (be_app == this)
        be_app = nullptr;
}

void BApplication::ReadLaunchFlags()
{
    size_t size = 0;
    const void* data = BResources::Application().LoadResource(kAppFlagsType, 1, &size);
    if (data == nullptr || size < sizeof(uint32))
        return;
    uint32 flags;
    memcpy(&flags, data, sizeof flags);
    fSingleLaunch = (flags & kLaunchMask) == 0;
}

bool BApplication::TakeLaunchClaim()
{
    return fSingleLaunch && !fLaunchClaimTaken.exchange(true);
}

thread_id BApplication::Run()
{
    RunLoopOnCallingThread();
    WaitForWindowsToClose();
    // A window that closed itself unregisters while its thread still runs its last few steps.
    kit::JoinRetiredThreads();
    return Thread();
}

void BApplication::Quit()
{
    if (IsLooperThread())
        StopLoop();
    else
        PostMessage(B_QUIT_REQUESTED);
}

bool BApplication::QuitRequested()
{
    std::vector<BLooper*> windows;
    {
        std::lock_guard guard(fWindowsLock);
        for (const WindowEntry& entry : fWindows) {
            if (!entry.closing)
                windows.push_back(entry.window);
        }
    }
    for (BLooper* window : windows) {
        if (!QuitWindow(window, true))
            return false;
    }
    return true;
}

// Quits one window, after asking it when `ask`. False only when the window said no. A window that is
// already closing, or gone, counts as agreed: it is on its way out by itself.
bool BApplication::QuitWindow(BLooper* window, bool ask)
{
    auto isOpen = [this, window] {
        std::lock_guard guard(fWindowsLock);
        auto found = std::find_if(fWindows.begin(), fWindows.end(),
            [window](const WindowEntry& entry) { return entry.window == window; });
        return found != fWindows.end() && !found->closing;
    };
    if (!isOpen())
        return true;
    if (LockLooper(window) != B_OK) {
        // Quitting on its own thread; wait for it to unregister rather than try again.
        SetWindowClosing(window, true);
        return true;
    }
    // It may have begun to close while we waited for its lock.
    if (!isOpen()) {
        window->Unlock();
        return true;
    }
    if (ask) {
        // Closing while it decides, so that a B_QUIT_REQUESTED it posts us meanwhile does not ask it again.
        SetWindowClosing(window, true);
        if (!window->QuitRequested()) {
            SetWindowClosing(window, false);
            window->Unlock();
            return false;
        }
    }
    window->Quit();
    return true;
}

BLooper* BApplication::NextWindowToClose()
{
    for (const WindowEntry& entry : fWindows) {
        if (!entry.closing)
            return entry.window;
    }
    return nullptr;
}

// The loop has ended; a window still open now is closed without asking, so that no window thread outlives
// Run.
void BApplication::WaitForWindowsToClose()
{
    std::unique_lock guard(fWindowsLock);
    while (!fWindows.empty()) {
        if (BLooper* window = NextWindowToClose()) {
            guard.unlock();
            QuitWindow(window, false);
            guard.lock();
            continue;
        }
        fWindowsGone.wait(guard);
    }
}

int32 BApplication::CountWindows() const
{
    std::lock_guard guard(fWindowsLock);
    return int32(fWindows.size());
}

void BApplication::RegisterWindow(BLooper* window)
{
    std::lock_guard guard(fWindowsLock);
    fWindows.push_back(WindowEntry { window, false });
}

void BApplication::UnregisterWindow(BLooper* window)
{
    std::lock_guard guard(fWindowsLock);
    std::erase_if(fWindows, [window](const WindowEntry& entry) { return entry.window == window; });
    fWindowsGone.notify_all();
}

void BApplication::SetWindowClosing(BLooper* window, bool closing)
{
    std::lock_guard guard(fWindowsLock);
    for (WindowEntry& entry : fWindows) {
        if (entry.window == window)
            entry.closing = closing;
    }
    fWindowsGone.notify_all();
}
