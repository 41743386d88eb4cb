#pragma once

// The window's link to the X input method, through which keys become text: compose sequences, dead keys,
// and the input method servers of other scripts (XMODIFIERS). Text comes out as UTF-8 whatever the locale.
//
// Every event must pass Filter first: the input method takes some (the keys of a sequence being composed)
// and later hands back the text as a key press of its own. Without an input method (none configured and
// the locale unsupported) nothing is filtered and keys are looked up directly.
//
// Runs on the thread that owns the connection.

#include <X11/Xlib.h>

#include <string>

namespace kit::x11 {

class X11InputMethod {
public:
    X11InputMethod(Display* display, Window window);
    ~X11InputMethod();
    X11InputMethod(const X11InputMethod&) = delete;
    X11InputMethod& operator=(const X11InputMethod&) = delete;

    // The events the input method wants the window to select besides its own.
    long EventMask() const { return fEventMask; }
    // True when the input method took the event; the window must then ignore it.
    bool Filter(XEvent& event);
    void FocusChanged(bool focused);
    // The text of a key press and its key symbol; false when there is no input context (the caller then
    // looks the key up itself).
    bool LookUp(XKeyEvent* event, std::string* text, KeySym* key);

private:
    XIM fMethod = nullptr;
    XIC fContext = nullptr;
    long fEventMask = 0;
};

} // namespace kit::x11
