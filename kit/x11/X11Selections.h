#pragma once

// The window's side of the ICCCM selections: it owns PRIMARY and CLIPBOARD (and, for a single-launch
// application, its launch selection) and answers other clients' requests for them.
//
// Text goes out as UTF8_STRING, STRING (Latin-1) or TEXT; TARGETS, TIMESTAMP and MULTIPLE are answered
// too. What was copied outlives the window: as it goes, CLIPBOARD is handed to a clipboard manager if one
// runs (HandClipboardToManager). Text larger than one request can carry goes by INCR: the requestor's
// property gets the type INCR and the size, and each time the requestor deletes the property the next chunk
// is written, ending with an empty one. Any number of transfers run at once. A requestor that goes away, or
// stops reading for a while, has its transfer dropped; its errors are trapped, never fatal.
//
// Text is read where it lies: a transfer holds a snapshot of the selection (TextSnapshot.h) and where it has
// got to, and each chunk is copied (and for STRING converted to Latin-1) into one buffer, had when the
// window was made, just before it goes out. However many clients paste a huge selection at once, none of it
// is copied whole, and a client that reads slowly holds nothing but its place.
//
// Runs on the thread that owns the connection.

#include "X11Atoms.h"

#include <SupportDefs.h>
#include <WindowBackend.h>

#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <vector>

namespace kit::x11 {

class X11Selections {
public:
    X11Selections(Display* display, Window window, const Atoms& atoms, kit::WindowHost* host);
    ~X11Selections();
    X11Selections(const X11Selections&) = delete;
    X11Selections& operator=(const X11Selections&) = delete;

    // Takes ownership of `selection`; false when the server gave it to someone else.
    bool Claim(Atom selection, Time time);
    // False when the server gave CLIPBOARD to someone else (nothing is kept then).
    bool SetClipboard(kit::TextRange text, Time time);
    // Owned selections that hand out nothing (the launch selection).
    void SetSilent(Atom selection) { fSilent = selection; }

    // Each returns true when the event was about a selection or one of its transfers.
    bool HandleEvent(const XEvent& event);
    // Drops transfers whose requestor has not read for a while.
    void DropStalled(bigtime_t now);
    // For a window that is going away: when it holds CLIPBOARD and a clipboard manager runs (the owner of
    // CLIPBOARD_MANAGER), asks the manager to keep the text (SAVE_TARGETS, as the freedesktop clipboard
    // manager conventions have it) and answers its requests until it says it has, or `patience` has passed.
    // Other events that arrive meanwhile are dropped.
    void HandClipboardToManager(bigtime_t patience);
    size_t ActiveTransfers() const { return fTransfers.size(); }
    size_t ChunkSize() const { return fChunkSize; }

private:
    struct Transfer {
        Window requestor;
        Atom property;
        Atom type;
        kit::TextRange text;
        int64 offset; // into text, of the next chunk
        bigtime_t lastActivity;
    };

    void HandleRequest(const XSelectionRequestEvent& request);
    void HandleClear(const XSelectionClearEvent& clear);
    bool HandlePropertyDeleted(const XPropertyEvent& event);
    bool HandleDestroyed(Window window);
    bool Answer(const XSelectionRequestEvent& request, Atom property);
    bool AnswerMultiple(const XSelectionRequestEvent& request, Atom property);
    bool SendText(Window requestor, Atom property, Atom type, const kit::TextRange& text);
    // Fills the chunk buffer from text at `offset`, at most one chunk; the bytes to send, and in `used` the
    // bytes of text they came from.
    size_t FillChunk(const kit::TextRange& text, int64 offset, Atom type, int64* used);
    void SendNextChunk(Transfer& transfer);
    void Forget(Window requestor, Atom property);
    void StopWatching(Window requestor);
    kit::TextRange TextOf(Atom selection);

    Display* fDisplay;
    Window fWindow;
    const Atoms& fAtoms;
    kit::WindowHost* fHost;
    size_t fChunkSize;
    Atom fSilent = None;
    Time fPrimaryTime = CurrentTime;
    Time fClipboardTime = CurrentTime;
    kit::TextRange fClipboard;
    std::unique_ptr<char[]> fChunk; // fChunkSize bytes
    std::vector<Transfer> fTransfers;
};

// UTF-8 as Latin-1 for the STRING target, in place: characters beyond it become '?'. Text comes in chunks:
// a character cut by the chunk's end is left for the next chunk unless this is the `last`. Returns the
// Latin-1 length; `used` is the UTF-8 consumed.
size_t Utf8ToLatin1InPlace(char* text, size_t length, bool last, size_t* used);

} // namespace kit::x11
