#include <Window.h>

#include <AppDefs.h>
#include <Application.h>
#include <Button.h>
#include <Message.h>
#include <View.h>

#include "ApplicationAccess.h"
#include "ApplicationDisplay.h"
#include "FramePacer.h"
#include "UnshownWindow.h"
#include "ViewAccess.h"
#include "WindowBackend.h"
#include "WindowIdentity.h"
#include "WindowOfThread.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// Private orders for the window's own thread, for calls made before or outside it.
enum : uint32 {
    kMsgShow = FourCC("_WSH"),
    kMsgHide = FourCC("_WHD"),
    kMsgActivate = FourCC("_WAV"),
    kMsgWakeUp = FourCC("_WWK"), // something changed under the lock while the thread slept
};

std::string ProgramName()
{
    return kit::AppNameFromSignature(program_invocation_short_name);
}

// Set once the process has a window on the display: every window made after it is a later one.
std::atomic<bool> sFirstWindowMade { false };

// The window whose thread this is, from its first dispatch.
thread_local BWindow* tWindowOfThread = nullptr;

} // namespace

namespace kit {

// The backend's way up into the window. Runs on the window's thread, with the window locked.
class WindowHostAdapter : public WindowHost {
public:
    explicit WindowHostAdapter(BWindow* window)
        : fWindow(window)
    {
    }

    void PostEvent(const BMessage& message) override
    {
        fWindow->fEventsPosted = true;
        fWindow->PostMessage(&message);
    }

    TextRange PrimaryText() override
    {
        if (fWindow->fPrimaryOwner == nullptr)
            return TextRange { TextSnapshot::Empty(), 0, 0 };
        return fWindow->fPrimaryOwner->SelectedRange();
    }

    void SelectionLost(Selection which) override
    {
        if (which == Selection::Primary)
            fWindow->fPrimaryOwner = nullptr;
    }

private:
    BWindow* fWindow;
};

} // namespace kit

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32 workspaces)
    : BLooper(title)
    , fFrame(frame)
    , fTitle(title ? title : "")
    , fType(type)
    , fFlags(flags)
    , fWorkspaces(workspaces)
    , fApplication(be_app)
    , fHost(std::make_unique<kit::WindowHostAdapter>(this))
    , fPacer(std::make_unique<kit::FramePacer>())
{
    kit::WindowSpec setup;
    setup.frame = frame;
    setup.title = fTitle;
    setup.type = type;
    setup.flags = flags;
    if (fApplication != nullptr)
        setup.signature = fApplication->Signature();
    setup.appName = kit::AppNameFromSignature(setup.signature);
    if (setup.appName.empty())
        setup.appName = ProgramName();
    // A pop-up of the kit's own is never decorated by a window manager: an icon there is never seen.
    if ((flags & kit::kPopUpWindowFlag) == 0)
        setup.icon = kit::ApplicationIcon();
    bool first = !sFirstWindowMade;
    setup.leader = first;

    kit::RequireDisplay();
    std::string error;
    fBackend = kit::CreateWindowBackend(fHost.get(), setup, &error);
    if (fBackend == nullptr) {
        fprintf(stderr, "%s: cannot create the window \"%s\": %s\n", program_invocation_short_name,
            fTitle.c_str(), error.c_str());
        // The display can be used, or the process would have ended above. Without its first window a desktop
        // program has nothing to show; a later one is missed, and the program goes on without it.
        if (first)
            exit(1);
        fInitStatus = B_ERROR;
        fBackend = std::make_unique<kit::UnshownWindow>();
    } else {
        sFirstWindowMade = true;
        kit::HoldLaunchOrEnd(fApplication, fBackend.get());
    }

    fTopView = new BView(Bounds(), "top", B_FOLLOW_ALL_SIDES, 0);
    kit::ViewAccess::AttachTo(fTopView, this);
    if (fApplication != nullptr)
        kit::ApplicationAccess::RegisterWindow(fApplication, this);
}

BWindow::~BWindow()
{
    fClosing = true;
    delete fTopView; // detaches every view first, which clears the pointers below
    fTopView = nullptr;
    fBackend.reset();
    if (fApplication != nullptr)
        kit::ApplicationAccess::UnregisterWindow(fApplication, this);
}

void BWindow::Show()
{
    if (fInitStatus != B_OK || !Lock())
        return;
    fShown = true;
    if (!fStarted) {
        fStarted = true;
        fMapPending = true;
        fInvalid = Bounds();
        Unlock();
        thread_id thread = Run();
        if (thread < 0)
            NotStarted(thread);
        return;
    }
    if (IsLooperThread())
        fBackend->Show();
    else
        PostMessage(kMsgShow);
    Unlock();
}

// No thread, so never shown; the caller learns why from InitCheck and quits the window.
void BWindow::NotStarted(status_t why)
{
    if (!Lock())
        return;
    fStarted = false;
    fShown = false;
    fMapPending = false;
    fInitStatus = why;
    Unlock();
}

void BWindow::Hide()
{
    if (!Lock())
        return;
    fShown = false;
    fMapPending = false;
    if (fStarted && IsLooperThread())
        fBackend->Hide();
    else if (fStarted)
        PostMessage(kMsgHide);
    Unlock();
}

bool BWindow::IsHidden() const
{
    return !fShown;
}

void BWindow::Activate(bool active)
{
    if (!active || !Lock())
        return;
    if (fStarted && IsLooperThread())
        fBackend->Activate();
    else if (fStarted)
        PostMessage(kMsgActivate);
    Unlock();
}

void BWindow::MapIfPending()
{
    if (!fMapPending)
        return;
    fMapPending = false;
    fBackend->Show();
}

void BWindow::Quit()
{
    fClosing = true;
    if (fApplication != nullptr)
        kit::ApplicationAccess::SetWindowClosing(fApplication, this, true);
    if (IsLooperThread())
        fBackend->Hide(); // gone from the screen at once, even if deleting takes a moment
    BLooper::Quit();
}

bool BWindow::QuitRequested()
{
    return true;
}

bool BWindow::IsClosing() const
{
    return fClosing;
}

void BWindow::HandleCloseRequest()
{
    fClosing = true;
    if (fApplication != nullptr)
        kit::ApplicationAccess::SetWindowClosing(fApplication, this, true);
    if (QuitRequested()) {
        Quit();
        return;
    }
    fClosing = false;
    if (fApplication != nullptr)
        kit::ApplicationAccess::SetWindowClosing(fApplication, this, false);
}

BWindow* kit::WindowOfCallingThread()
{
    return tWindowOfThread;
}

void BWindow::DispatchMessage(BMessage* message)
{
    tWindowOfThread = this;
    MapIfPending();
    if (!fUnsettled.empty() && message->what != fUnsettledWhat)
        SettleViews();
    switch (message->what) {
    case B_QUIT_REQUESTED:
        HandleCloseRequest();
        break;
    case B_MOUSE_DOWN:
    case B_MOUSE_UP:
    case B_MOUSE_MOVED:
        RouteMouse(message);
        break;
    case B_MOUSE_WHEEL_CHANGED:
        RouteWheel(message);
        break;
    case B_KEY_DOWN:
        RouteKey(message);
        break;
    case B_PASTE:
        RoutePaste(message);
        break;
    case B_WINDOW_RESIZED:
        HandleResize(message);
        break;
    case kit::kMsgWindowExposed:
    case kit::kMsgWindowMoved:
    case kMsgShow:
    case kMsgHide:
    case kMsgActivate:
        HandleWindowMessage(message);
        break;
    case kMsgWakeUp:
        break;
    default:
        BLooper::DispatchMessage(message);
        break;
    }
    KeepUpUnderLoad();
}

void BWindow::HandleWindowMessage(BMessage* message)
{
    switch (message->what) {
    case kit::kMsgWindowExposed: {
        BPoint leftTop;
        BPoint rightBottom;
        if (message->FindPoint("left_top", &leftTop) == B_OK
            && message->FindPoint("right_bottom", &rightBottom) == B_OK)
            InvalidateRect(BRect(leftTop, rightBottom));
        break;
    }
    case kit::kMsgWindowMoved: {
        BPoint where;
        if (message->FindPoint("where", &where) == B_OK)
            fFrame.OffsetTo(where);
        break;
    }
    case kMsgShow:
        if (fShown)
            fBackend->Show();
        break;
    case kMsgHide:
        if (!fShown)
            fBackend->Hide();
        break;
    case kMsgActivate:
        fBackend->Activate();
        break;
    }
}

void BWindow::HandleResize(BMessage* message)
{
    float width = fFrame.Width();
    float height = fFrame.Height();
    message->FindFloat("width", &width);
    message->FindFloat("height", &height);
    ApplySize(width, height);
    // However fast another client resizes the window, it is painted at its newest size once a frame.
    fPacer->Resized();
}

void BWindow::ApplySize(float width, float height)
{
    if (width < 0 || height < 0)
        return;
    width = std::clamp(width, fSizeLimits.left, std::max(fSizeLimits.left, fSizeLimits.right));
    height = std::clamp(height, fSizeLimits.top, std::max(fSizeLimits.top, fSizeLimits.bottom));
    if (width == fFrame.Width() && height == fFrame.Height())
        return;
    fFrame.right = fFrame.left + width;
    fFrame.bottom = fFrame.top + height;
    // The top view covers the content; its children follow it by their resizing modes.
    fTopView->ResizeTo(width, height);
    InvalidateRect(Bounds());
}

void BWindow::AddChild(BView* child, BView* before)
{
    fTopView->AddChild(child, before);
}

bool BWindow::RemoveChild(BView* child)
{
    return fTopView->RemoveChild(child);
}

int32 BWindow::CountChildren() const
{
    return fTopView->CountChildren();
}

BView* BWindow::ChildAt(int32 index) const
{
    return fTopView->ChildAt(index);
}

void BWindow::SetTitle(const char* title)
{
    if (!Lock())
        return;
    fTitle = title ? title : "";
    fBackend->SetTitle(fTitle.c_str());
    WakeIfCalledFromOutside();
    Unlock();
}

void BWindow::MoveTo(BPoint leftTop)
{
    if (!Lock())
        return;
    fFrame.OffsetTo(leftTop);
    fBackend->MoveTo(leftTop);
    WakeIfCalledFromOutside();
    Unlock();
}

void BWindow::ResizeTo(float width, float height)
{
    if (!Lock())
        return;
    ApplySize(width, height);
    fBackend->ResizeTo(fFrame.Width(), fFrame.Height());
    WakeIfCalledFromOutside();
    Unlock();
}

void BWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight)
{
    if (!Lock())
        return;
    fSizeLimits = BRect(std::max(0.0f, minWidth), std::max(0.0f, minHeight), maxWidth, maxHeight);
    fBackend->SetSizeLimits(minWidth, maxWidth, minHeight, maxHeight);
    // A window outside the new limits is brought within them.
    BRect before = fFrame;
    ApplySize(fFrame.Width(), fFrame.Height());
    if (fFrame != before)
        fBackend->ResizeTo(fFrame.Width(), fFrame.Height());
    WakeIfCalledFromOutside();
    Unlock();
}

void BWindow::GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight) const
{
    if (minWidth != nullptr)
        *minWidth = fSizeLimits.left;
    if (maxWidth != nullptr)
        *maxWidth = fSizeLimits.right;
    if (minHeight != nullptr)
        *minHeight = fSizeLimits.top;
    if (maxHeight != nullptr)
        *maxHeight = fSizeLimits.bottom;
}

void BWindow::InvalidateRect(BRect windowRect)
{
    // One bounding rectangle: what is already covered adds nothing, and the union of a few scattered
    // areas is still one paint.
    bool pending = fInvalid.IsValid();
    fInvalid = fInvalid | (windowRect & Bounds());
    if (!pending)
        WakeIfCalledFromOutside();
}

// From another thread holding the lock, the window's thread may be asleep with something to do now: an area
// to paint, or events that a call into the backend from that thread has read off the connection, where they
// wait in the backend with the connection's descriptor quiet.
void BWindow::WakeIfCalledFromOutside()
{
    if (fStarted && !IsLooperThread())
        PostMessage(kMsgWakeUp);
}

void BWindow::SetFocus(BView* view)
{
    fFocus = view;
}

void BWindow::ClaimPrimary(BView* owner)
{
    fPrimaryOwner = owner;
    if (owner != nullptr) {
        fBackend->ClaimPrimary();
        WakeIfCalledFromOutside();
    }
}

void BWindow::SetClipboard(std::string text)
{
    SetClipboard(kit::TextRange::Of(std::move(text)));
}

void BWindow::SetClipboard(kit::TextRange text)
{
    fBackend->SetClipboard(std::move(text));
    WakeIfCalledFromOutside();
}

void BWindow::ViewDetached(BView* view)
{
    std::erase(fUnsettled, view);
    if (fFocus == view)
        fFocus = nullptr;
    if (fMouseView == view)
        fMouseView = nullptr;
    if (fHoverView == view)
        fHoverView = nullptr;
    if (fPrimaryOwner == view)
        fPrimaryOwner = nullptr;
    if (fPasteRequester == view)
        fPasteRequester = nullptr;
    if (fDefaultButton != nullptr && static_cast<BView*>(fDefaultButton) == view)
        fDefaultButton = nullptr;
    std::erase_if(fShortcuts, [view](const Shortcut& shortcut) { return shortcut.target == view; });
}

void BWindow::RequestPaste(BView* requester, bool primary)
{
    fPasteRequester = requester;
    fBackend->RequestText(primary ? kit::Selection::Primary : kit::Selection::Clipboard);
    WakeIfCalledFromOutside();
}

status_t BWindow::AddToSubset(BWindow* window)
{
    if (window == nullptr || window == this || fType != B_FLOATING_WINDOW)
        return B_BAD_VALUE;
    fBackend->SetOwner(window->Backend());
    return B_OK;
}

void BWindow::UpdateIfNeeded()
{
    SettleViews();
    if (fInvalid.IsValid())
        Paint();
}

bool BWindow::DefersViewChanges() const
{
    return CurrentMessage() != nullptr && IsLooperThread();
}

void BWindow::DeferViewChanges(BView* view)
{
    if (fUnsettled.empty())
        fUnsettledWhat = CurrentMessage() != nullptr ? CurrentMessage()->what : 0;
    fUnsettled.push_back(view);
}

// A view settling may make another view (its scroll bar) change, but not put anything off again: that
// happens only while a message is handled.
void BWindow::SettleViews()
{
    while (!fUnsettled.empty()) {
        BView* view = fUnsettled.front();
        fUnsettled.erase(fUnsettled.begin());
        kit::ViewAccess::SettleDeferredChanges(view);
    }
}

void BWindow::PassEnded()
{
    SettleViews();
    fPacer->PassEnded();
}

void BWindow::Paint()
{
    SettleViews();
    BRect area = fInvalid & Bounds();
    fInvalid = BRect();
    fPacer->Painted(system_time());
    if (!area.IsValid() || fTopView == nullptr)
        return;
    kit::DrawTarget* target = fBackend->BeginPaint();
    kit::ViewAccess::DrawTree(fTopView, target, area);
    fBackend->EndPaint(area);
    fBackend->Flush();
}

int BWindow::WaitDescriptor() const
{
    return fBackend->ConnectionFd();
}

void BWindow::DescriptorReady()
{
    tWindowOfThread = this;
    MapIfPending();
    fPacer->EventsRead(system_time());
    fBackend->ProcessEvents();
}

bigtime_t BWindow::QueueDrained()
{
    tWindowOfThread = this;
    MapIfPending();
    // Events the backend has already read leave the descriptor quiet: take them before the thread sleeps on
    // it.
    fEventsPosted = false;
    fPacer->EventsRead(system_time());
    fBackend->ProcessEvents();
    fPacer->SleepsUntilFrame(false);
    // Events a pass had to leave wake nothing: the thread comes back for them at once, painting in between
    // when a frame is due.
    const bool eventsLeft = fBackend->HasEventsLeft();
    if (fEventsPosted)
        return 0;
    if (!fInvalid.IsValid()) {
        fPacer->DrainedWithNothingToPaint();
        return eventsLeft ? 0 : B_INFINITE_TIMEOUT;
    }
    bigtime_t wait = fPacer->DelayWhenDrained(system_time());
    if (wait > 0 && eventsLeft)
        return 0;
    if (wait > 0) {
        fPacer->SleepsUntilFrame(true);
        return wait;
    }
    Paint();
    // Painting may have read events off the connection too; look once more before sleeping.
    return 0;
}

int32 BWindow::PostsBeforeWake() const
{
    return fPacer->PostsBeforeWake();
}

// While messages keep coming without the queue ever running dry, the window still reads its connection and
// shows the newest state once a frame.
void BWindow::KeepUpUnderLoad()
{
    fPacer->MessageHandled();
    if (IsQuitting() || !fPacer->ClockDue())
        return;
    bigtime_t now = system_time();
    if (fPacer->EventsDueUnderLoad(now)) {
        fPacer->EventsRead(now);
        fBackend->ProcessEvents();
    }
    if ((fInvalid.IsValid() || !fUnsettled.empty()) && fPacer->FrameDueUnderLoad(now))
        Paint();
}
