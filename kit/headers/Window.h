#pragma once

// BWindow: a top-level window on the display, and the looper whose thread draws it and runs its views.
//
// The frame is the content area in screen coordinates; Bounds() is that area at the origin. The thread
// starts at the first Show; messages posted before then wait, in order. The thread owns the window's display
// connection and waits on it and on the message queue at once.
//
// Invalidated areas are merged and drawn into a back buffer once the queue has drained, at most about 60
// times a second, then copied to the screen.
//
// Closing by the user (the window manager's close button) asks QuitRequested on the window's thread; true
// closes the window, deletes it with its views, and ends its thread.
//
// Input: the mouse goes to the view under the pointer, and stays with the view a button went down in until
// every button is up; keys go to the focus view, or while there is none to the first view (depth first) that
// AcceptsFocus; the wheel goes to the view under the pointer, through its MessageReceived. A view's hooks get
// "where" converted to its own coordinates; the current message keeps the window's.
//
// Threads: views and the kit internals below belong to the window's thread (or to any thread holding the
// lock). Show, Hide, Activate, SetTitle, MoveTo and ResizeTo may be called from any thread: they take the
// lock themselves.
//
// The window names itself after the application: WM_CLASS is the last word of the signature as instance in
// lower case and as class with a capital ("application/x-vnd.acme-Viewer": "viewer", "Viewer"). It shows the
// application's 'ICON' and 'MICN' 101 resources as its icon.

#include <AppDefs.h>
#include <InterfaceDefs.h>
#include <Looper.h>
#include <Rect.h>
#include <TextSnapshot.h>

#include <atomic>
#include <memory>
#include <string>

class BApplication;
class BView;

namespace kit {
class WindowBackend;
class WindowHost;
class WindowHostAdapter;
}

enum window_type {
    B_UNTYPED_WINDOW = 0,
    B_TITLED_WINDOW = 1,
    B_MODAL_WINDOW = 3,
    B_DOCUMENT_WINDOW = 11,
    B_BORDERED_WINDOW = 20,
    B_FLOATING_WINDOW = 21,
};

// Window flags are accepted and kept; the kit acts on none of them yet.
enum : uint32 {
    B_NOT_MOVABLE = 0x1,
    B_NOT_CLOSABLE = 0x20,
    B_NOT_ZOOMABLE = 0x40,
    B_NOT_MINIMIZABLE = 0x4000,
    B_NOT_RESIZABLE = 0x2,
    B_QUIT_ON_WINDOW_CLOSE = 0x100000,
};

class BWindow : public BLooper {
public:
    BWindow(BRect frame, const char* title, window_type type, uint32 flags,
        uint32 workspaces = B_CURRENT_WORKSPACE);
    ~BWindow() override;

    // The first Show starts the window's thread; the window is mapped on it.
    virtual void Show();
    virtual void Hide();
    bool IsHidden() const;
    void Activate(bool active = true);

    void Quit() override;
    bool QuitRequested() override;
    void DispatchMessage(BMessage* message) override;
    void MessageReceived(BMessage* message) override;

    void AddChild(BView* child, BView* before = nullptr);
    bool RemoveChild(BView* child);
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;
    BView* CurrentFocus() const { return fFocus; }

    BRect Frame() const { return fFrame; }
    BRect Bounds() const { return fFrame.OffsetToCopy(B_ORIGIN); }
    const char* Title() const { return fTitle.c_str(); }
    void SetTitle(const char* title);
    window_type Type() const { return fType; }
    uint32 Flags() const { return fFlags; }
    uint32 Workspaces() const { return fWorkspaces; }

    void MoveTo(BPoint leftTop);
    void ResizeTo(float width, float height);

    // True from the moment the window starts closing (it is asking QuitRequested on a close from the user, or
    // quitting); the application does not ask such a window again.
    bool IsClosing() const;

    // Kit internals, for views and the backend.
    void InvalidateRect(BRect windowRect);
    void SetFocus(BView* view);
    // The view's selection becomes what PRIMARY offers (asked of owner->SelectedRange() when someone pastes).
    void ClaimPrimary(BView* owner);
    // CLIPBOARD offers this text until something else is copied.
    void SetClipboard(std::string text);
    void SetClipboard(kit::TextRange text);
    // A view leaves the window: forget it as focus, pointer target or PRIMARY owner.
    void ViewDetached(BView* view);
    BView* TopView() const { return fTopView; }
    kit::WindowBackend* Backend() const { return fBackend.get(); }
    // Draws what is invalid now, whatever the frame pacing (tests and the backend's expose use it).
    void UpdateIfNeeded();

protected:
    int WaitDescriptor() const override;
    void DescriptorReady() override;
    bigtime_t QueueDrained() override;

private:
    friend class kit::WindowHostAdapter;
    void MapIfPending();
    void HandleWindowMessage(BMessage* message);
    void RouteMouse(BMessage* message);
    void RouteMouseMoved(BMessage* message, BPoint where);
    void RouteWheel(BMessage* message);
    void RouteKey(BMessage* message);
    void HandleResize(BMessage* message);
    void ApplySize(float width, float height);
    void HandleCloseRequest();
    void KeepUpUnderLoad();
    void WakeIfCalledFromOutside();
    void Paint();

    BRect fFrame;
    std::string fTitle;
    window_type fType;
    uint32 fFlags;
    uint32 fWorkspaces;
    BApplication* fApplication = nullptr; // be_app when the window was made
    BView* fTopView = nullptr;
    BView* fFocus = nullptr;
    BView* fMouseView = nullptr; // the view a button went down in, until every button is up
    BView* fHoverView = nullptr;
    BView* fPrimaryOwner = nullptr;
    BRect fInvalid; // merged invalid area in window coordinates
    bigtime_t fLastPaint = 0;
    bigtime_t fLastEventCheck = 0;
    // Click counting: the last press, for double and triple clicks.
    BPoint fLastClickWhere;
    bigtime_t fLastClickWhen = 0;
    int32 fLastClickButtons = 0;
    int32 fClickCount = 0;
    std::atomic<bool> fShown { false };
    std::atomic<bool> fClosing { false };
    std::atomic<bool> fEventsPosted { false };
    bool fStarted = false;
    bool fMapPending = false;
    std::unique_ptr<kit::WindowHost> fHost;
    std::unique_ptr<kit::WindowBackend> fBackend;
};
