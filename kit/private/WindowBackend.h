#pragma once

// The seam between the interface kit and the display.
//
// Everything above this line (views, text, scroll bars, the window's looper logic) is written against these
// classes only and never sees a display header; the display library implements them, and tests can implement
// them without any display at all.
//
// Down: a DrawTarget to paint into, and a WindowBackend for one top-level window.
// Up:   the backend turns the display's events into messages posted to the window (B_MOUSE_DOWN,
//       B_KEY_DOWN, B_WINDOW_RESIZED, B_QUIT_REQUESTED for a close, ...) through WindowHost, and asks the
//       host for the text of a selection when another client wants it.
//
// Threads: a backend is created on the thread that creates its window and used from then on only by the
// window's thread, with the window locked.

#include "Utf8.h"

#include <InterfaceDefs.h>
#include <Rect.h>
#include <Screen.h>
#include <SupportDefs.h>
#include <TextSnapshot.h>

#include <memory>
#include <string>
#include <vector>

class BMessage;
class BWindow;

namespace kit {

// Paints in window coordinates, inclusive edges, into the window's back buffer. Coordinates are logical units
// (a 96th of an inch); a display of another resolution scales them to its pixels itself.
class DrawTarget {
public:
    virtual ~DrawTarget() = default;
    // Limits what follows to `clip`; an invalid rect clips everything away.
    virtual void SetClip(BRect clip) = 0;
    // The size, in points, of the font the strings that follow are drawn in (kit::kDefaultFontSize until
    // set).
    virtual void SetFontSize(float) { }
    virtual void FillRect(BRect rect, rgb_color color) = 0;
    virtual void StrokeLine(BPoint start, BPoint end, rgb_color color) = 0;
    virtual void FillTriangle(BPoint a, BPoint b, BPoint c, rgb_color color) = 0;
    // Bytes in the fixed-width font, one cell of FontMetrics::advance per byte, baseline at `where`.
    virtual void DrawString(const char* text, int32 length, BPoint where, rgb_color color) = 0;
    // UTF-8, one cell of FontMetrics::advance per character. The base hands each character to DrawString as
    // its Latin-1 byte, '?' beyond Latin-1; a display that has the glyphs draws them instead.
    virtual void DrawText(const char* text, int32 length, BPoint where, rgb_color color)
    {
        std::string_view utf8(text, size_t(length));
        std::string cells;
        for (size_t offset = 0; offset < utf8.size(); offset += utf8::CharLength(utf8, offset)) {
            uint32 code = utf8::CodeAt(utf8, offset);
            cells += code < 0x100 ? char(code) : '?';
        }
        DrawString(cells.data(), int32(cells.size()), where, color);
    }
};

// In logical units, whatever the display's resolution. The defaults are those of the default size.
struct FontMetrics {
    float ascent = 10;
    float descent = 3;
    float leading = 0;
    float advance = 7; // every character of the fixed-width font
};

enum class Selection { Primary, Clipboard };

// Posted by a backend when the window moved on the screen: "where" (BPoint), the content area's new
// left-top in screen coordinates. B_WINDOW_RESIZED carries "width" and "height" as a BRect measures them:
// pixels - 1, so that the new frame is left-top plus (width, height).
enum : uint32 { kMsgWindowMoved = FourCC("_WMV") };
// Posted by a backend that keeps no copy of what the window shows (it paints straight to the window) when a
// part of it must be painted anew: "left_top" and "right_bottom" (BPoint), inclusive, in window coordinates.
enum : uint32 { kMsgWindowExposed = FourCC("_WEX") };

// A window flag of the kit's own, beside the public ones (Window.h): a pop-up (a menu) that the window
// manager never sees, with no frame; while shown it takes the pointer and the keyboard, so that every click
// and key goes to it until it is hidden. The backend posts B_QUIT_REQUESTED when it cannot take them.
enum : uint32 { kPopUpWindowFlag = 0x80000000u };

// What the backend needs to make a window.
struct WindowSpec {
    BRect frame; // content area, screen coordinates
    std::string title;
    int32 type = 0; // window_type
    uint32 flags = 0; // window flags: B_NOT_RESIZABLE keeps the size the window gives itself
    bool leader = false; // the application's first window: it names the command that started the program
    std::string appName; // WM_CLASS instance and class, from the application's signature
    std::string signature; // the application's signature
    std::vector<uint32> icon; // _NET_WM_ICON data: width, height, ARGB pixels, repeated; may be empty
};

// Implemented by the window; the backend's way up.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    // Queues an input or window message for the window's thread.
    virtual void PostEvent(const BMessage& message) = 0;
    // The text PRIMARY offers right now (the focused text's selection), as a stretch of a snapshot that the
    // backend reads chunk by chunk for as long as a transfer takes; empty when there is none, a null text
    // when the memory for a snapshot cannot be had.
    virtual TextRange PrimaryText() = 0;
    // The display lost a selection to another client.
    virtual void SelectionLost(Selection which) = 0;
};

class WindowBackend {
public:
    virtual ~WindowBackend() = default;

    virtual void SetTitle(const char* title) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Activate() = 0; // raise and give the keyboard
    virtual void MoveTo(BPoint leftTop) = 0;
    virtual void ResizeTo(float width, float height) = 0;
    // The sizes (as a BRect measures them) a window manager lets a person give the window: minimum width,
    // maximum width, minimum height, maximum height.
    virtual void SetSizeLimits(float, float, float, float) { }

    // The descriptor the window's thread waits on, and its handling: reads the pending events, including
    // those already buffered by the client library, and posts them to the host; answers selection requests.
    // A pass may stop short, so that a flood cannot hold the window's thread; HasEventsLeft then says so, and
    // the thread must not sleep on the descriptor before another pass, which the events may never wake.
    virtual int ConnectionFd() const = 0;
    virtual void ProcessEvents() = 0;
    virtual bool HasEventsLeft() const { return false; }
    virtual void Flush() = 0;

    // Painting: draw into the returned target, then copy `area` of the back buffer to the screen.
    virtual DrawTarget* BeginPaint() = 0;
    virtual void EndPaint(BRect area) = 0;
    // The kit's font at `size` points.
    virtual FontMetrics Font(float size) const = 0;

    // CLIPBOARD holds the text as it is now (a snapshot keeps it so); PRIMARY asks the host whenever someone
    // pastes.
    virtual void SetClipboard(TextRange text) = 0;
    virtual void ClaimPrimary() = 0;
    // Asks the owner of a selection for its text; it comes back later as B_PASTE with "text" (none when the
    // selection is empty or its owner does not answer with text). A display without selections answers
    // nothing.
    virtual void RequestText(Selection) { }

    // The window belongs to `owner` (a floating window kept above its document window, left off the
    // taskbar); null for none. Called before the window is first shown.
    virtual void SetOwner(WindowBackend*) { }
    // The screen the window is on, screen coordinates; invalid where there is none.
    virtual BRect ScreenFrame() const { return BRect(); }
    // The part of that screen the window manager leaves to windows, short of its panels and docks (screen
    // coordinates); invalid where it does not say.
    virtual BRect WorkArea() const { return BRect(); }
    // The frame the window manager has put round this window, or puts round its windows (the one it says
    // it would give this window, or none where there is no window manager: a frame of nothing); false where
    // it cannot be told (a manager that does not say).
    virtual bool GetFrameExtents(FrameExtents*) const { return false; }
    // Lets go of the pointer that a button held down in this window keeps for it, so that a pop-up opened by
    // that press can take it.
    virtual void ReleasePointer() { }
    // Where the pointer is, in the window's coordinates, and the buttons held (B_PRIMARY_MOUSE_BUTTON...);
    // false where the display cannot tell (the pointer on another screen, no display).
    virtual bool GetPointer(BPoint*, uint32*) const { return false; }

    // Makes this window, not yet shown, the one that stands for the single-launch application `signature`
    // on the display, for this user, for as long as it exists. The check and the claim are one step that
    // no other copy starting at the same moment can come between. True when the window holds the claim
    // now; false when another copy's window already held it, and that window has been brought to the front.
    virtual bool ClaimLaunch(const std::string& signature) = 0;
};

// Provided by the display library (or by a test's stand-in). False, or null, with `error` set when the
// display cannot be used, e.g. "cannot open display \":0\"".
bool CheckDisplay(std::string* error);
std::unique_ptr<WindowBackend> CreateWindowBackend(
    WindowHost* host, const WindowSpec& setup, std::string* error);

} // namespace kit
