#pragma once

// BWindow: a top-level window on the display, and the looper whose thread draws it and runs its views.
//
// The frame is the content area in screen coordinates; Bounds() is that area at the origin. The thread
// starts at the first Show; messages posted before then wait, in order. The thread owns the window's display
// connection and waits on it and on the message queue at once.
//
// Invalidated areas are merged and drawn into a back buffer, then copied to the screen: as soon as the queue
// has drained when the window was quiet, and at most about 60 times a second while messages keep coming.
// While it waits for the next frame a post wakes the thread only once many have come: a flood costs one
// wake-up per many lines, and what came is drawn in the frame it would have been drawn in anyway.
//
// A run of messages of one kind handled back to back (the lines of a flood) is one pass for the views: a view
// may put off what follows from a change (its scroll bars, where it scrolls to, what it invalidates) and do
// it once at the end of the run, which comes before the window handles a message of another kind, before it
// paints, when the batch is done, and before another thread gets the lock. Nothing else sees a view
// unsettled.
//
// Closing by the user (the window manager's close button) asks QuitRequested on the window's thread; true
// closes the window, deletes it with its views, and ends its thread.
//
// Input: the mouse goes to the view under the pointer, and stays with the view a button went down in until
// every button is up; keys go to the focus view, or while there is none to the first view (depth first) that
// AcceptsFocus; the wheel goes to the view under the pointer, through its MessageReceived. A view's hooks get
// "where" converted to its own coordinates; the current message keeps the window's.
//
// Before a key reaches the focus view the window looks at it itself, in this order: a shortcut added with
// AddShortcut sends its message; Tab and Shift+Tab move the focus to the next or previous B_NAVIGABLE view
// (in the order of the view tree, wrapping), unless the focus is on a view that is not navigable; Return
// without modifiers presses the default button, unless the focus is on a button.
//
// A B_FLOATING_WINDOW added to another window's subset (AddToSubset) belongs to it: the window manager keeps
// it above that window and leaves it off the taskbar.
//
// Threads: views and the kit internals below belong to the window's thread (or to any thread holding the
// lock). Show, Hide, Activate, SetTitle, MoveTo and ResizeTo may be called from any thread: they take the
// lock themselves.
//
// Making the process's first window checks the display first; a display that cannot be used ends the process
// with a line naming it, and so does a first window the display would not make. A later window that cannot be
// made says so on stderr, naming itself and why, and the program goes on: InitCheck() tells, Show() does
// nothing, and the caller quits it. A window whose thread cannot start at its first Show (the system has no
// room for another thread) is not shown either and says nothing: from then on InitCheck() says why
// (B_NO_MEMORY), for the caller to say it and quit the window. The first window of a single-launch
// application holds the launch on the display; when another copy of the application holds it, that copy's
// window is brought to the front and this process ends, with status 0, before the new window is ever shown.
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
#include <vector>

class BApplication;
class BButton;
class BView;

namespace kit {
class FramePacer;
struct WindowAccess;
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

// The key of a shortcut on a function key: AddShortcut(FunctionKeyShortcut(B_F3_KEY), 0, ...).
constexpr uint32 FunctionKeyShortcut(int32 functionKey)
{
    return 0x100 + uint32(functionKey);
}

// Window flags are accepted and kept; the kit acts on B_NOT_RESIZABLE (the window manager is asked to keep
// the size the window gives itself) and on none of the others yet.
enum : uint32 {
    B_NOT_MOVABLE = 0x1,
    B_NOT_CLOSABLE = 0x20,
    B_NOT_ZOOMABLE = 0x40,
    B_NOT_MINIMIZABLE = 0x4000,
    B_NOT_RESIZABLE = 0x2,
    B_QUIT_ON_WINDOW_CLOSE = 0x100000,
};

// A size limit that is no limit (SetSizeLimits).
const float B_SIZE_UNLIMITED = 1e6f;

class BWindow : public BLooper {
public:
    BWindow(BRect frame, const char* title, window_type type, uint32 flags,
        uint32 workspaces = B_CURRENT_WORKSPACE);
    ~BWindow() override;

    // B_OK, B_ERROR for a window the display would not make, or why its thread could not start (above).
    status_t InitCheck() const { return fInitStatus; }

    // The first Show starts the window's thread; the window is mapped on it.
    virtual void Show();
    virtual void Hide();
    bool IsHidden() const;
    void Activate(bool active = true);

    void Quit() override;
    bool QuitRequested() override;
    void DispatchMessage(BMessage* message) override;

    void AddChild(BView* child, BView* before = nullptr);
    bool RemoveChild(BView* child);
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;
    BView* CurrentFocus() const { return fFocus; }

    // `key` is a character (a letter matches either case), a single-byte key code (B_ENTER, B_ESCAPE, ...)
    // or FunctionKeyShortcut(B_F3_KEY); `modifiers` are exactly those that must be held, among B_SHIFT_KEY,
    // B_COMMAND_KEY (Ctrl; B_CONTROL_KEY means the same) and B_OPTION_KEY. The window takes the message and
    // posts a copy of it to itself each time, or hands it to `target`'s MessageReceived (a view of this
    // window). Adding a shortcut again replaces it.
    void AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target = nullptr);
    void RemoveShortcut(uint32 key, uint32 modifiers);
    bool HasShortcut(uint32 key, uint32 modifiers) const;

    // The button Return presses; null for none. BButton::MakeDefault calls this.
    void SetDefaultButton(BButton* button);
    BButton* DefaultButton() const { return fDefaultButton; }

    // Makes this floating window belong to `window`. Before the first Show; B_BAD_VALUE for a window that is
    // not a B_FLOATING_WINDOW or for null.
    status_t AddToSubset(BWindow* window);

    BRect Frame() const { return fFrame; }
    BRect Bounds() const { return fFrame.OffsetToCopy(B_ORIGIN); }
    const char* Title() const { return fTitle.c_str(); }
    void SetTitle(const char* title);
    window_type Type() const { return fType; }
    uint32 Flags() const { return fFlags; }
    uint32 Workspaces() const { return fWorkspaces; }

    void MoveTo(BPoint leftTop);
    void ResizeTo(float width, float height);
    // The sizes, as a BRect measures them, the window may be given: the window manager keeps a person's
    // resizing within them, and the views are never laid out smaller than the minimum, even in a window the
    // display made smaller. Unlimited (0 to a very large size) until set.
    void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
    void GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight) const;

    // True from the moment the window starts closing (it is asking QuitRequested on a close from the user, or
    // quitting); the application does not ask such a window again.
    bool IsClosing() const;
    // Draws what is invalid now, whatever the frame pacing (tests and the backend's expose use it).
    void UpdateIfNeeded();

protected:
    int WaitDescriptor() const override;
    void DescriptorReady() override;
    bigtime_t QueueDrained() override;
    int32 PostsBeforeWake() const override;
    void PassEnded() override;

private:
    friend struct kit::WindowAccess;
    // The kit's own, for views and the backend (kit/private/WindowAccess.h).
    void InvalidateRect(BRect windowRect);
    void SetFocus(BView* view);
    // Asks for the text of PRIMARY (true) or CLIPBOARD; it comes to `requester` as B_PASTE with "text".
    void RequestPaste(BView* requester, bool primary);
    // The view's selection becomes what PRIMARY offers (asked of owner->SelectedRange() when someone pastes).
    void ClaimPrimary(BView* owner);
    // CLIPBOARD offers this text until something else is copied.
    void SetClipboard(std::string text);
    void SetClipboard(kit::TextRange text);
    // A view leaves the window: forget it as focus, pointer target or PRIMARY owner.
    void ViewDetached(BView* view);
    BView* TopView() const { return fTopView; }
    kit::WindowBackend* Backend() const { return fBackend.get(); }
    // True while the window's thread handles a message, when a view may put off the work a change brings and
    // ask to settle it later with DeferViewChanges (see above).
    bool DefersViewChanges() const;
    void DeferViewChanges(BView* view);

    friend class kit::WindowHostAdapter;
    void MapIfPending();
    void NotStarted(status_t why);
    void HandleWindowMessage(BMessage* message);
    void RouteMouse(BMessage* message);
    void RouteMouseMoved(BMessage* message, BPoint where);
    void RouteWheel(BMessage* message);
    void RouteKey(BMessage* message);
    bool HandleShortcut(BMessage* message);
    bool HandleNavigation(BMessage* message);
    bool HandleDefaultButton(BMessage* message);
    void RoutePaste(BMessage* message);
    void HandleResize(BMessage* message);
    void ApplySize(float width, float height);
    void HandleCloseRequest();
    void KeepUpUnderLoad();
    void WakeIfCalledFromOutside();
    void Paint();
    void SettleViews();

    BRect fFrame;
    BRect fSizeLimits = BRect(0, 0, B_SIZE_UNLIMITED, B_SIZE_UNLIMITED); // minimum width and height, maximum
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
    BView* fPasteRequester = nullptr;
    BButton* fDefaultButton = nullptr;
    struct Shortcut {
        uint32 key;
        uint32 modifiers;
        std::unique_ptr<BMessage> message;
        BHandler* target;
    };
    std::vector<Shortcut> fShortcuts;
    BRect fInvalid; // merged invalid area in window coordinates
    std::vector<BView*> fUnsettled; // views with work put off, in the order they asked
    uint32 fUnsettledWhat = 0; // the kind of message that began the run they put it off in
    // Click counting: the last press, for double and triple clicks.
    BPoint fLastClickWhere;
    bigtime_t fLastClickWhen = 0;
    int32 fLastClickButtons = 0;
    int32 fClickCount = 0;
    status_t fInitStatus = B_OK;
    std::atomic<bool> fShown { false };
    std::atomic<bool> fClosing { false };
    std::atomic<bool> fEventsPosted { false };
    bool fStarted = false;
    bool fMapPending = false;
    std::unique_ptr<kit::WindowHost> fHost;
    std::unique_ptr<kit::WindowBackend> fBackend;
    std::unique_ptr<kit::FramePacer> fPacer; // when to paint, read the connection, wake for a post
};
