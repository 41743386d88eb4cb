#pragma once

// The window's side of pasting: it asks a selection's owner for text and posts what comes as B_PASTE.
//
// The text is asked for as UTF8_STRING, and as STRING (Latin-1) from owners that refuse that. One paste is
// outstanding at a time; a newer request replaces it. Text too large for one property comes in pieces
// (INCR): each piece is taken as it arrives, up to a limit beyond which the rest is read and dropped.
//
// An owner sends its next piece whenever the property is deleted, so a transfer that is no longer wanted
// is still read to its end on its own property, and the newer paste goes to the other one. Otherwise its
// pieces would land in the newer answer.
//
// Runs on the thread that owns the connection.

#include "X11Atoms.h"

#include <WindowBackend.h>

#include <X11/Xlib.h>

#include <string>

namespace kit::x11 {

class X11Paste {
public:
    X11Paste(Display* display, Window window, const Atoms& atoms, kit::WindowHost* host);

    void Request(Atom selection, Time time);
    // True when the event was the answer to a request, or a piece of one.
    bool HandleEvent(const XEvent& event);

private:
    struct Transfer {
        Atom property = None;
        bool inPieces = false; // an INCR transfer under way
        bool wanted = false; // false: read to its end only, so that its owner stops writing
        bool full = false; // the text reached the limit: later pieces are only read
        std::string text;
    };

    struct Taken {
        Taken(Display* display, Window window, Atom property);
        ~Taken();
        Taken(const Taken&) = delete;
        Taken& operator=(const Taken&) = delete;

        bool read = false;
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
    };

    bool HandleAnswer(const XSelectionEvent& answer);
    bool HandlePiece(const XPropertyEvent& event);
    void Deliver(Transfer& transfer);
    void TakePiece(Transfer& transfer);
    // Adds what a property held to the text, as UTF-8, up to the paste limit; false when not all of it
    // fitted.
    bool AppendText(std::string* text, const Taken& taken);
    void Post(const std::string& text);

    Display* fDisplay;
    Window fWindow;
    const Atoms& fAtoms;
    kit::WindowHost* fHost;
    Atom fSelection = None;
    Time fTime = CurrentTime;
    Transfer fTransfers[2];
    int fCurrent = 0;
};

} // namespace kit::x11
