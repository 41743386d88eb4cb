#pragma once

// One top-level window on its own X connection: the window, its back buffer, its fonts and its selections.
//
// It speaks logical units to the kit and device pixels to the server (X11Scale.h): frames, sizes, painted
// areas and drawing go down scaled, pointer positions, moves and sizes come up scaled back.
//
// Created on the thread that creates the BWindow, used from then on only by the window's thread.
// ProcessEvents reads what is pending, including events Xlib has already buffered (the descriptor may be
// quiet while some wait there), for a few milliseconds at most, turns input and window changes into
// messages for the host, and answers exposes (from the back buffer) itself. The selections, once the window
// first offers one, have a connection of their own (X11Selections.h); the descriptor the thread waits on
// stands for both.
//
// Other clients may send the window any event they like (XSendEvent), so what it believes comes from the
// server alone: sizes from real ConfigureNotify events only, the place from the server once a pass has read
// them all, and key and button events only when the server made them (a person's input, XTEST, an input
// method). However many configure events a pass reads, it tells the host of the size once, and the back
// buffer is re-made only when the window next paints, which the host does once a frame at most. The buffer
// is never larger than the screen: a window larger than that, or one whose buffer the server refuses (said
// once), is painted straight to the window, and its exposes are painted anew rather than copied.
//
// The keyboard is the window manager's to give. Where none gives it (X11Display.h: ManagerActivates), the
// window takes it when shown or activated and when a button is pressed in it, and a floating window that
// hides with it hands it to the window it belongs to.

#include "X11Atoms.h"
#include "X11DrawTarget.h"
#include "X11Font.h"
#include "X11InputMethod.h"
#include "X11Paste.h"
#include "X11Scale.h"
#include "X11Selections.h"

#include <WindowBackend.h>

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <string>

namespace kit::x11 {

class X11Window : public kit::WindowBackend {
public:
    X11Window(
        Display* display, std::unique_ptr<FontSet> fonts, kit::WindowHost* host, const WindowSpec& setup);
    ~X11Window() override;

    void SetTitle(const char* title) override;
    void Show() override;
    void Hide() override;
    void Activate() override;
    void MoveTo(BPoint leftTop) override;
    void ResizeTo(float width, float height) override;
    void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight) override;

    int ConnectionFd() const override;
    void ProcessEvents() override;
    bool HasEventsLeft() const override { return fEventsLeft; }
    void Flush() override;

    DrawTarget* BeginPaint() override;
    void EndPaint(BRect area) override;
    FontMetrics Font(float size) const override { return fFonts->At(size).metrics; }

    void SetClipboard(kit::TextRange text) override;
    void ClaimPrimary() override;
    void RequestText(Selection which) override;
    void SetOwner(WindowBackend* owner) override;
    BRect ScreenFrame() const override;
    BRect WorkArea() const override;
    bool GetFrameExtents(FrameExtents* extents) const override;
    void ReleasePointer() override;
    bool GetPointer(BPoint* where, uint32* buttons) const override;
    bool ClaimLaunch(const std::string& signature) override;

    Window XWindow() const { return fWindow; }

private:
    void SetProperties(const WindowSpec& setup);
    void SetNetNames(const std::string& utf8);
    void SetSizeHints(int x, int y);
    XSizeHints* MakeSizeHints(int x, int y) const;
    void SetIcon(const std::vector<uint32>& icon);
    void SetWindowType(int32 type);
    void TakePointerAndKeyboard();
    bool HasFocus() const;
    void FocusOnClick(const XButtonEvent& event);
    // Before a paint: a buffer the window's size, or none (painting straight to the window).
    void PrepareBuffer();
    bool MakeBuffer(int width, int height);
    void DrawStraightToWindow();
    void CopyToWindow(int x, int y, int width, int height);
    void HandleExpose(const XExposeEvent& event);
    // The selections, opened on first use; null when they cannot be had (said once on stderr).
    X11Selections* Selections();
    bool ProcessWindowEvents(bigtime_t budget);
    // Once a pass has read its events: the window's place asked of the server, the size and the areas to
    // paint anew told to the host, once each.
    void SettlePass();
    void HandleEvent(XEvent& event);
    void HandleConfigure(const XConfigureEvent& event);
    void HandleClientMessage(const XClientMessageEvent& event);
    void HandleMotion(XEvent& event);
    Time ClaimTime() const;

    Display* fDisplay;
    int fScreen;
    Window fRoot;
    Window fWindow = None;
    Window fOwnerWindow = None; // SetOwner's, on the owner's connection
    kit::WindowHost* fHost;
    Atoms fAtoms;
    Scale fScale;
    std::unique_ptr<FontSet> fFonts;
    Visual* fVisual;
    Colormap fColormap;
    int fDepth;
    // Device pixels, as the server has them.
    int fWidth;
    int fHeight;
    int fLeft;
    int fTop;
    int fMinWidth = 1;
    int fMinHeight = 1;
    int fMaxWidth = 0; // 0: no limit
    int fMaxHeight = 0;
    // What the host was last told of the size, or gave itself.
    int fHostWidth;
    int fHostHeight;
    bool fPlaceUnsure = false; // a configure event came since the place was last asked
    Pixmap fBuffer = None;
    int fBufferWidth = 0;
    int fBufferHeight = 0;
    bool fDirect = false; // painting straight to the window, with no buffer
    int64 fRefusedArea = 0; // pixels of the last buffer the server refused; the first refusal is said
    XRectangle fExposed = {}; // to paint anew, while painting straight to the window
    bool fHasExposed = false;
    GC fCopyGC = nullptr;
    std::unique_ptr<X11DrawTarget> fTarget;
    std::unique_ptr<X11Selections> fSelections;
    bool fSelectionsFailed = false;
    int fWaitFd = -1; // epoll: the window's connection, and the selections' once open
    std::unique_ptr<X11Paste> fPaste;
    std::unique_ptr<X11InputMethod> fInput;
    Time fLastEventTime = CurrentTime;
    bool fEventsLeft = false; // the last ProcessEvents stopped before the queue was empty
    bool fGone = false; // destroyed by another client
    bool fFixedSize = false; // B_NOT_RESIZABLE
    bool fPopUp = false; // kPopUpWindowFlag
    std::string fTitle;
};

} // namespace kit::x11
