#include "X11Window.h"

#include "X11WindowManager.h"

#include "X11Connection.h"
#include "X11Display.h"
#include "X11Font.h"
#include "X11Launch.h"

#include <AppDefs.h>
#include <Message.h>
#include <Window.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrender.h>

#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace kit::x11 {

namespace {

// How long a window going away waits for a clipboard manager to take what was copied: the program's end
// waits this long at most for a manager that never answers.
const bigtime_t kClipboardHandOffPatience = 2'000'000;

// The words of the command that started the program, as the kernel keeps them.
std::vector<std::string> CommandLine()
{
    std::vector<std::string> words;
    FILE* file = fopen("/proc/self/cmdline", "re");
    if (file == nullptr)
        return words;
    std::string word;
    for (int c = fgetc(file); c != EOF; c = fgetc(file)) {
        if (c != '\0') {
            word += char(c);
            continue;
        }
        words.push_back(word);
        word.clear();
    }
    fclose(file);
    return words;
}

} // namespace

X11Window::X11Window(
    Display* display, std::unique_ptr<FontSet> fonts, kit::WindowHost* host, const WindowSpec& setup)
    : fDisplay(display)
    , fScreen(DefaultScreen(display))
    , fRoot(RootWindow(display, fScreen))
    , fHost(host)
    , fScale(DisplayScale(display))
    , fFonts(std::move(fonts))
    , fVisual(DefaultVisual(display, fScreen))
    , fColormap(DefaultColormap(display, fScreen))
    , fDepth(DefaultDepth(display, fScreen))
    , fWidth(fScale.Pixels(setup.frame.Width()))
    , fHeight(fScale.Pixels(setup.frame.Height()))
    , fLeft(fScale.ToDevice(setup.frame.left))
    , fTop(fScale.ToDevice(setup.frame.top))
    , fFixedSize((setup.flags & B_NOT_RESIZABLE) != 0)
    , fPopUp((setup.flags & kPopUpWindowFlag) != 0)
    , fTitle(setup.title)
{
    fAtoms.Intern(display);

    XSetWindowAttributes attributes = {};
    attributes.background_pixel = WhitePixel(display, fScreen);
    attributes.border_pixel = BlackPixel(display, fScreen);
    attributes.colormap = fColormap;
    // Keep what is shown when the window grows, until the new parts are painted.
    attributes.bit_gravity = NorthWestGravity;
    attributes.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask
        | PointerMotionMask | StructureNotifyMask | FocusChangeMask | PropertyChangeMask;
    // A pop-up is placed and shown by the program alone, and what it covers is kept to come back at once.
    attributes.override_redirect = fPopUp ? True : False;
    attributes.save_under = fPopUp ? True : False;
    fWindow = XCreateWindow(display, fRoot, fLeft, fTop, unsigned(fWidth), unsigned(fHeight), 0, fDepth,
        InputOutput, fVisual,
        CWBackPixel | CWBorderPixel | CWColormap | CWBitGravity | CWEventMask | CWOverrideRedirect
            | CWSaveUnder,
        &attributes);
    fInput = std::make_unique<X11InputMethod>(display, fWindow);
    if (fInput->EventMask() != 0)
        XSelectInput(display, fWindow, attributes.event_mask | fInput->EventMask());

    XGCValues values;
    values.graphics_exposures = False;
    fCopyGC = XCreateGC(display, fWindow, GCGraphicsExposures, &values);
    fTarget = std::make_unique<X11DrawTarget>(display, fVisual, fColormap, fFonts.get(), fScale);
    fHostWidth = fWidth;
    fHostHeight = fHeight;
    PrepareBuffer();

    SetProperties(setup);
    fPaste = std::make_unique<X11Paste>(display, fWindow, fAtoms, host);
    fWaitFd = epoll_create1(EPOLL_CLOEXEC);
    epoll_event watch = {};
    watch.events = EPOLLIN;
    if (fWaitFd >= 0)
        epoll_ctl(fWaitFd, EPOLL_CTL_ADD, ConnectionNumber(display), &watch);
    XFlush(display);
}

X11Window::~X11Window()
{
    if (fSelections != nullptr)
        fSelections->HandClipboardToManager(kClipboardHandOffPatience);
    fInput.reset();
    fPaste.reset();
    fSelections.reset();
    fTarget.reset();
    if (fBuffer != None)
        XFreePixmap(fDisplay, fBuffer);
    XFreeGC(fDisplay, fCopyGC);
    if (!fGone)
        XDestroyWindow(fDisplay, fWindow);
    if (fWaitFd >= 0)
        close(fWaitFd);
    fFonts.reset();
    // Xft drops its state for the connection in a close hook.
    std::lock_guard<std::mutex> guard(XftLock());
    XCloseDisplay(fDisplay);
}

// Xlib's UTF-8 helper sets the ICCCM properties in one go: the names as STRING, or as COMPOUND_TEXT where
// Latin-1 cannot hold them; WM_CLIENT_MACHINE and WM_LOCALE_NAME; WM_COMMAND for the application's first
// window, which stands for the program; the size, input and class hints. _NET_WM_NAME, which window managers
// read first, is set beside them in UTF-8 (SetNetNames).
void X11Window::SetProperties(const WindowSpec& setup)
{
    std::string className = setup.appName.empty() ? std::string("Kit") : setup.appName;
    std::string instance = className;
    std::transform(instance.begin(), instance.end(), instance.begin(),
        [](unsigned char c) { return char(std::tolower(c)); });
    XClassHint classHint;
    classHint.res_name = instance.data();
    classHint.res_class = className.data();

    XWMHints hints = {};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;

    std::vector<std::string> command = setup.leader ? CommandLine() : std::vector<std::string>();
    std::vector<char*> argv;
    for (std::string& word : command)
        argv.push_back(word.data());

    XSizeHints* sizeHints = MakeSizeHints(fLeft, fTop);
    Xutf8SetWMProperties(fDisplay, fWindow, setup.title.c_str(), setup.title.c_str(),
        argv.empty() ? nullptr : argv.data(), int(argv.size()), sizeHints, &hints, &classHint);
    XFree(sizeHints);
    SetNetNames(setup.title);

    // _NET_WM_PID means something only together with the machine it runs on.
    long pid = long(getpid());
    XChangeProperty(fDisplay, fWindow, fAtoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(&pid), 1);

    Atom protocols[] = { fAtoms.wmDeleteWindow, fAtoms.netWmPing };
    XSetWMProtocols(fDisplay, fWindow, protocols, 2);

    SetWindowType(fPopUp ? -1 : setup.type);
    SetIcon(setup.icon);
}

// A floating window is a utility window, kept off the taskbar and the pager; the window manager learns whom
// it belongs to from WM_TRANSIENT_FOR (SetOwner). Both are read when the window is mapped.
void X11Window::SetWindowType(int32 type)
{
    bool floating = type == B_FLOATING_WINDOW;
    Atom windowType = fPopUp ? fAtoms.netWmWindowTypePopupMenu
        : floating           ? fAtoms.netWmWindowTypeUtility
                             : fAtoms.netWmWindowTypeNormal;
    XChangeProperty(fDisplay, fWindow, fAtoms.netWmWindowType, XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(&windowType), 1);
    if (!floating)
        return;
    Atom states[] = { fAtoms.netWmStateSkipTaskbar, fAtoms.netWmStateSkipPager };
    XChangeProperty(fDisplay, fWindow, fAtoms.netWmState, XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(states), 2);
}

// The owner's window lives on another connection; its id means the same on every connection to the server.
void X11Window::SetOwner(WindowBackend* owner)
{
    auto* ownerWindow = dynamic_cast<X11Window*>(owner);
    fOwnerWindow = ownerWindow != nullptr ? ownerWindow->XWindow() : None;
    if (ownerWindow != nullptr)
        XSetTransientForHint(fDisplay, fWindow, fOwnerWindow);
    else
        XDeleteProperty(fDisplay, fWindow, XA_WM_TRANSIENT_FOR);
    XFlush(fDisplay);
}

BRect X11Window::ScreenFrame() const
{
    return BRect(0, 0, fScale.ToLogical(DisplayWidth(fDisplay, fScreen) - 1),
        fScale.ToLogical(DisplayHeight(fDisplay, fScreen) - 1));
}

// The window manager's word (X11WindowManager.h).
BRect X11Window::WorkArea() const
{
    return ReadWorkArea(fDisplay, fRoot, fScale);
}

bool X11Window::GetFrameExtents(FrameExtents* extents) const
{
    return ReadFrameExtents(fDisplay, fRoot, fWindow, fScale, extents);
}

void X11Window::RequestText(Selection which)
{
    fPaste->Request(which == Selection::Primary ? XA_PRIMARY : fAtoms.clipboard, ClaimTime());
    XFlush(fDisplay);
}

void X11Window::SetSizeHints(int x, int y)
{
    XSizeHints* hints = MakeSizeHints(x, y);
    XSetWMNormalHints(fDisplay, fWindow, hints);
    XFree(hints);
}

// For XFree. The frame is where the content goes: static gravity asks a window manager to put the client area
// itself at x, y and the decorations around it.
XSizeHints* X11Window::MakeSizeHints(int x, int y) const
{
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = USPosition | PPosition | USSize | PSize | PMinSize | PWinGravity;
    hints->x = x;
    hints->y = y;
    hints->width = fWidth;
    hints->height = fHeight;
    hints->min_width = fFixedSize ? fWidth : fMinWidth;
    hints->min_height = fFixedSize ? fHeight : fMinHeight;
    if (fFixedSize || fMaxWidth > 0 || fMaxHeight > 0) {
        hints->flags |= PMaxSize;
        hints->max_width = fFixedSize ? fWidth : fMaxWidth > 0 ? fMaxWidth : SHRT_MAX;
        hints->max_height = fFixedSize ? fHeight : fMaxHeight > 0 ? fMaxHeight : SHRT_MAX;
    }
    hints->win_gravity = StaticGravity;
    return hints;
}

void X11Window::SetIcon(const std::vector<uint32>& icon)
{
    if (icon.empty())
        return;
    // Format 32 properties travel as an array of C longs, whatever their size.
    std::vector<long> data(icon.begin(), icon.end());
    XChangeProperty(fDisplay, fWindow, fAtoms.netWmIcon, XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(data.data()), int(data.size()));
}

void X11Window::SetTitle(const char* title)
{
    std::string utf8 = title ? title : "";
    fTitle = utf8;
    char* list[] = { utf8.data() };
    XTextProperty text;
    if (Xutf8TextListToTextProperty(fDisplay, list, 1, XStdICCTextStyle, &text) >= Success) {
        XSetWMName(fDisplay, fWindow, &text);
        XSetWMIconName(fDisplay, fWindow, &text);
        XFree(text.value);
    }
    SetNetNames(utf8);
}

void X11Window::SetNetNames(const std::string& utf8)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.c_str());
    XChangeProperty(
        fDisplay, fWindow, fAtoms.netWmName, fAtoms.utf8String, 8, PropModeReplace, bytes, int(utf8.size()));
    XChangeProperty(fDisplay, fWindow, fAtoms.netWmIconName, fAtoms.utf8String, 8, PropModeReplace, bytes,
        int(utf8.size()));
}

void X11Window::Show()
{
    if (fGone)
        return;
    if (!fPopUp) {
        XMapWindow(fDisplay, fWindow);
        if (!ManagerActivates(fDisplay, fAtoms))
            TakeFocus(fDisplay, fWindow, CurrentTime);
        XFlush(fDisplay);
        return;
    }
    // No window manager comes between: once the server has mapped it, it is viewable and can be grabbed.
    XMapRaised(fDisplay, fWindow);
    XSync(fDisplay, False);
    TakePointerAndKeyboard();
}

// Every click and key goes to the pop-up while it is shown, wherever the pointer is. Another client may hold
// the pointer for a moment (a window manager's binding, a button still down elsewhere); past a short wait
// the pop-up gives up, says why, and closes.
void X11Window::TakePointerAndKeyboard()
{
    const int kAttempts = 50;
    const useconds_t kPause = 10'000;
    int pointer = GrabNotViewable;
    int keyboard = GrabNotViewable;
    for (int attempt = 0; attempt < kAttempts; attempt++) {
        if (pointer != GrabSuccess)
            pointer = XGrabPointer(fDisplay, fWindow, False,
                ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync, GrabModeAsync, None,
                None, CurrentTime);
        if (keyboard != GrabSuccess)
            keyboard = XGrabKeyboard(fDisplay, fWindow, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        if (pointer == GrabSuccess && keyboard == GrabSuccess)
            return;
        usleep(kPause);
    }
    int failed = pointer != GrabSuccess ? pointer : keyboard;
    const char* what = pointer != GrabSuccess ? "pointer" : "keyboard";
    const char* why = failed == AlreadyGrabbed ? "another program holds the"
        : failed == GrabFrozen                 ? "another program has frozen the"
                                               : "it is not on the screen to take the";
    // A person clicking again and again while another program holds on hears of it once.
    SayOncePerBurst(EscapeControls(program_invocation_short_name) + ": cannot show \""
        + EscapeControls(fTitle) + "\": " + why + " " + what + "\n");
    XUngrabPointer(fDisplay, CurrentTime);
    XUngrabKeyboard(fDisplay, CurrentTime);
    fHost->PostEvent(BMessage(B_QUIT_REQUESTED));
}

void X11Window::Hide()
{
    if (fGone)
        return;
    if (fPopUp) {
        XUngrabPointer(fDisplay, CurrentTime);
        XUngrabKeyboard(fDisplay, CurrentTime);
        XUnmapWindow(fDisplay, fWindow);
    } else {
        // With no window manager to pass the keyboard on, it would go back to the root; the window this
        // one belongs to takes it instead, as a manager would give it.
        bool handBack = fOwnerWindow != None && HasFocus() && !ManagerActivates(fDisplay, fAtoms);
        // Withdrawn, as ICCCM wants it, so that a window manager forgets it rather than iconifies it.
        XWithdrawWindow(fDisplay, fWindow, fScreen);
        if (handBack)
            TakeFocus(fDisplay, fOwnerWindow, CurrentTime);
    }
    XFlush(fDisplay);
}

// The server processes the release before this returns, so that a pop-up's grab made next on another
// connection finds the pointer free.
void X11Window::ReleasePointer()
{
    XUngrabPointer(fDisplay, CurrentTime);
    XSync(fDisplay, False);
}

bool X11Window::GetPointer(BPoint* where, uint32* buttons) const
{
    Window root = None;
    Window child = None;
    int rootX = 0;
    int rootY = 0;
    int x = 0;
    int y = 0;
    unsigned int state = 0;
    if (!XQueryPointer(fDisplay, fWindow, &root, &child, &rootX, &rootY, &x, &y, &state))
        return false;
    *where = fScale.ToLogical(x, y);
    *buttons = ((state & Button1Mask) != 0 ? B_PRIMARY_MOUSE_BUTTON : 0)
        | ((state & Button3Mask) != 0 ? B_SECONDARY_MOUSE_BUTTON : 0)
        | ((state & Button2Mask) != 0 ? B_TERTIARY_MOUSE_BUTTON : 0);
    return true;
}

void X11Window::Activate()
{
    ActivateWindow(fDisplay, fWindow, fAtoms, fLastEventTime);
    XFlush(fDisplay);
}

bool X11Window::HasFocus() const
{
    Window focus = None;
    int revertTo = 0;
    XGetInputFocus(fDisplay, &focus, &revertTo);
    return focus == fWindow;
}

// With no window manager to give it, a press of a button (not a turn of the wheel) brings the keyboard
// with it, as a manager's click to focus would. A manager gives the focus as it sees fit: a client that
// took it too would fight it.
void X11Window::FocusOnClick(const XButtonEvent& event)
{
    if (fPopUp || event.type != ButtonPress || event.button > Button3 || fGone || HasFocus())
        return;
    if (!ManagerActivates(fDisplay, fAtoms))
        TakeFocus(fDisplay, fWindow, event.time);
}

void X11Window::MoveTo(BPoint leftTop)
{
    fLeft = fScale.ToDevice(leftTop.x);
    fTop = fScale.ToDevice(leftTop.y);
    SetSizeHints(fLeft, fTop);
    XMoveWindow(fDisplay, fWindow, fLeft, fTop);
    XFlush(fDisplay);
}

void X11Window::ResizeTo(float width, float height)
{
    // The window applies the new size at once; the ConfigureNotify that follows then changes nothing,
    // unless a window manager insists on another size.
    int newWidth = fScale.Pixels(width);
    int newHeight = fScale.Pixels(height);
    if (newWidth == fWidth && newHeight == fHeight)
        return;
    fWidth = fHostWidth = newWidth;
    fHeight = fHostHeight = newHeight;
    if (fFixedSize)
        SetSizeHints(fLeft, fTop);
    XResizeWindow(fDisplay, fWindow, unsigned(newWidth), unsigned(newHeight));
    XFlush(fDisplay);
}

// A limit of 0 or less, or past what the server counts, is no limit.
void X11Window::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight)
{
    auto pixels = [&](float extent) { return extent >= 0 && extent < SHRT_MAX ? fScale.Pixels(extent) : 0; };
    fMinWidth = std::max(1, pixels(minWidth));
    fMinHeight = std::max(1, pixels(minHeight));
    fMaxWidth = pixels(maxWidth);
    fMaxHeight = pixels(maxHeight);
    SetSizeHints(fLeft, fTop);
    XFlush(fDisplay);
}

int X11Window::ConnectionFd() const
{
    return fWaitFd >= 0 ? fWaitFd : ConnectionNumber(fDisplay);
}

void X11Window::Flush()
{
    XFlush(fDisplay);
}

// A buffer the size of the screen at most: another client may make the window as large as the server
// allows (32767 pixels a side), and a buffer as large would cost the server gigabytes.
void X11Window::PrepareBuffer()
{
    if (fGone)
        return;
    if (fWidth > DisplayWidth(fDisplay, fScreen) || fHeight > DisplayHeight(fDisplay, fScreen)) {
        DrawStraightToWindow();
        return;
    }
    if (fBuffer != None && fBufferWidth == fWidth && fBufferHeight == fHeight)
        return;
    // A buffer as large as one refused, or larger, is not asked for again: each would cost a round trip.
    if (fRefusedArea > 0 && int64(fWidth) * fHeight >= fRefusedArea) {
        DrawStraightToWindow();
        return;
    }
    if (!MakeBuffer(fWidth, fHeight))
        DrawStraightToWindow();
}

// False when the server refused it (it may be short of memory); the first refusal is said.
bool X11Window::MakeBuffer(int width, int height)
{
    Pixmap buffer = None;
    {
        ErrorTrap trap(fDisplay);
        buffer = XCreatePixmap(fDisplay, fWindow, unsigned(width), unsigned(height), unsigned(fDepth));
        if (trap.Failed()) {
            if (fRefusedArea == 0)
                fprintf(stderr,
                    "%s: the X server refused a drawing buffer of %dx%d pixels for \"%s\" (it may be "
                    "short of memory): the window is drawn without one, and may flicker\n",
                    EscapeControls(program_invocation_short_name).c_str(), width, height,
                    EscapeControls(fTitle).c_str());
            fRefusedArea = int64(width) * height;
            return false;
        }
    }
    XSetForeground(fDisplay, fCopyGC, WhitePixel(fDisplay, fScreen));
    XFillRectangle(fDisplay, buffer, fCopyGC, 0, 0, unsigned(width), unsigned(height));
    if (fBuffer != None) {
        // Whatever was painted stays until the window repaints the new size.
        XCopyArea(fDisplay, fBuffer, buffer, fCopyGC, 0, 0, unsigned(std::min(width, fBufferWidth)),
            unsigned(std::min(height, fBufferHeight)), 0, 0);
        XFreePixmap(fDisplay, fBuffer);
    }
    fBuffer = buffer;
    fBufferWidth = width;
    fBufferHeight = height;
    fDirect = false;
    fTarget->SetDrawable(buffer);
    return true;
}

void X11Window::DrawStraightToWindow()
{
    if (fBuffer != None)
        XFreePixmap(fDisplay, fBuffer);
    fBuffer = None;
    if (!fDirect)
        fTarget->SetDrawable(fWindow);
    fDirect = true;
}

DrawTarget* X11Window::BeginPaint()
{
    PrepareBuffer();
    return fTarget.get();
}

void X11Window::EndPaint(BRect area)
{
    if (fDirect)
        return;
    Scale::DeviceRect device = fScale.ToDevice(area);
    int left = std::max(0, device.x);
    int top = std::max(0, device.y);
    int right = std::min(fWidth, device.x + device.width);
    int bottom = std::min(fHeight, device.y + device.height);
    if (right > left && bottom > top)
        CopyToWindow(left, top, right - left, bottom - top);
}

// Until the next paint the buffer may be smaller than the window: what it lacks shows the background.
void X11Window::CopyToWindow(int x, int y, int width, int height)
{
    if (fGone || fBuffer == None)
        return;
    XCopyArea(fDisplay, fBuffer, fWindow, fCopyGC, x, y, unsigned(width), unsigned(height), x, y);
}

X11Selections* X11Window::Selections()
{
    if (fSelections != nullptr || fSelectionsFailed)
        return fSelections.get();
    auto selections = std::make_unique<X11Selections>(fDisplay, fWindow, fAtoms, fHost);
    std::string error;
    epoll_event watch = {};
    watch.events = EPOLLIN;
    if (fWaitFd < 0)
        error = std::string("cannot watch a second connection: ") + strerror(errno);
    else if (selections->Open(&error)
        && epoll_ctl(fWaitFd, EPOLL_CTL_ADD, selections->ConnectionFd(), &watch) != 0)
        error = std::string("cannot watch a second connection: ") + strerror(errno);
    if (!error.empty()) {
        fSelectionsFailed = true;
        fprintf(stderr, "%s: cannot offer what is selected or copied to other programs: %s\n",
            EscapeControls(program_invocation_short_name).c_str(), error.c_str());
        return nullptr;
    }
    fSelections = std::move(selections);
    return fSelections.get();
}

// A window another client destroyed can claim nothing: its claims could not be told to have held.
void X11Window::SetClipboard(kit::TextRange text)
{
    if (fGone)
        return;
    if (X11Selections* selections = Selections())
        selections->SetClipboard(std::move(text), ClaimTime());
    XFlush(fDisplay);
}

void X11Window::ClaimPrimary()
{
    if (fGone)
        return;
    if (X11Selections* selections = Selections())
        selections->Claim(XA_PRIMARY, ClaimTime());
    XFlush(fDisplay);
}

bool X11Window::ClaimLaunch(const std::string& signature)
{
    Atom launch = XInternAtom(fDisplay, LaunchSelectionName(signature).c_str(), False);
    return x11::ClaimLaunch(fDisplay, fWindow, launch, fAtoms);
}

Time X11Window::ClaimTime() const
{
    // ICCCM asks for the time of the event that caused the claim; the last input event is that.
    return fLastEventTime;
}

} // namespace kit::x11

std::unique_ptr<kit::WindowBackend> kit::CreateWindowBackend(
    WindowHost* host, const WindowSpec& setup, std::string* error)
{
    Display* display = x11::OpenConnection(error);
    if (!display)
        return nullptr;
    // libXrender and libXft keep per-connection state keyed by the Display pointer, dropped by close
    // hooks that run newest first. Were Xft's registered first, its hook would call into Xrender after
    // Xrender had let go, leave a stale entry behind, and the next connection opened at the same address
    // would inherit it (garbage requests). Registering Xrender first puts its hook last.
    int renderEvent = 0;
    int renderError = 0;
    XRenderQueryExtension(display, &renderEvent, &renderError);
    auto fonts = std::make_unique<x11::FontSet>(display, DefaultScreen(display), x11::DisplayScale(display));
    if (!fonts->Open(error)) {
        fonts.reset();
        XCloseDisplay(display);
        return nullptr;
    }
    return std::make_unique<x11::X11Window>(display, std::move(fonts), host, setup);
}
