#pragma once

// The window's side of pasting: it asks a selection's owner for text and posts what comes as B_PASTE.
//
// The text is asked for as UTF8_STRING, and as STRING (Latin-1) from owners that refuse that. One paste is
// outstanding at a time; a newer request replaces it. Text too large for one property (an owner that
// answers INCR) is not taken: a one-line field has no use for it.
//
// Runs on the thread that owns the connection.

#include "X11Atoms.h"

#include <WindowBackend.h>

#include <X11/Xlib.h>

namespace kit::x11 {

class X11Paste {
public:
    X11Paste(Display* display, Window window, const Atoms& atoms, kit::WindowHost* host);

    void Request(Atom selection, Time time);
    // True when the event was the answer to a request.
    bool HandleEvent(const XEvent& event);

private:
    void Deliver(const XSelectionEvent& event);

    Display* fDisplay;
    Window fWindow;
    const Atoms& fAtoms;
    kit::WindowHost* fHost;
    Atom fSelection = None;
    Time fTime = CurrentTime;
};

} // namespace kit::x11
