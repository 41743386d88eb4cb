#pragma once

// The kit's own ways into a window, which its public header keeps private: what views and the backend ask
// of the window they are in, and what the kit's tests look at. Applications see none of it.
//
// Threads: the window's thread, or any holding its lock.

#include <TextSnapshot.h>
#include <Window.h>

#include <string>
#include <utility>

namespace kit {

struct WindowAccess {
    static void InvalidateRect(BWindow* window, BRect windowRect) { window->InvalidateRect(windowRect); }
    static void SetFocus(BWindow* window, BView* view) { window->SetFocus(view); }
    static void RequestPaste(BWindow* window, BView* requester, bool primary)
    {
        window->RequestPaste(requester, primary);
    }
    static void ClaimPrimary(BWindow* window, BView* owner) { window->ClaimPrimary(owner); }
    static void SetClipboard(BWindow* window, std::string text) { window->SetClipboard(std::move(text)); }
    static void SetClipboard(BWindow* window, TextRange text) { window->SetClipboard(std::move(text)); }
    static void ViewDetached(BWindow* window, BView* view) { window->ViewDetached(view); }
    static BView* TopView(const BWindow* window) { return window->TopView(); }
    static WindowBackend* Backend(const BWindow* window) { return window->Backend(); }
    static bool DefersViewChanges(const BWindow* window) { return window->DefersViewChanges(); }
    static void DeferViewChanges(BWindow* window, BView* view) { window->DeferViewChanges(view); }
};

} // namespace kit
