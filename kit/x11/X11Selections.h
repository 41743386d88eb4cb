#pragma once

// The window's side of the ICCCM selections: it owns PRIMARY and CLIPBOARD and answers other clients'
// requests for them.
//
// Text goes out as UTF8_STRING, STRING (Latin-1) or TEXT; TARGETS, TIMESTAMP and MULTIPLE are answered
// too. What was copied outlives the window: as it goes, CLIPBOARD is handed to a clipboard manager if one
// runs (HandClipboardToManager). Text larger than one request can carry goes by INCR: the requestor's
// property gets the type INCR and the size, and each time the requestor deletes the property the next chunk
// is written, ending with an empty one. Many transfers run at once. A requestor that goes away, or stops
// reading for a while, has its transfer dropped; its errors are expected, never fatal.
//
// Text is read where it lies: a transfer holds a snapshot of the selection (TextSnapshot.h) and where it has
// got to, and each chunk is copied (and for STRING converted to Latin-1) into one buffer, had when the
// selections were opened, just before it goes out. However many clients paste a huge selection at once, none
// of it is copied whole, and a client that reads slowly holds nothing but its place.
//
// Other clients cannot make the window do more than it can afford, however many requests they send and
// however fast. The selections belong to a window of their own, never shown, on a connection of their own:
// nothing of their traffic comes between the window and its input, its paints or its close. XCB drives that
// connection; it reads a buffer's worth only when its queue runs dry, so that a flood waits in the server,
// not in this process (Xlib, whatever it is asked, reads all the server has). No answer waits for the server:
// errors are told apart by sequence number (X11ErrorLedger.h), and the few waits there are (whether a claim
// held, a MULTIPLE's list) go over the window's own connection, which no flood reaches. A pass of
// ProcessEvents is bounded in time and in answers. Requests waiting for an answer are bounded, in all and per
// client (all the windows of one connection: the X resource base of the requestor's window), and the rest of
// a flood is dropped unanswered: one client's flood leaves the others their turn. What a request may start is
// bounded too, and the excess refused (the requestor may ask again): so many transfers at once, a fair share
// of them for each client, so many pairs of a MULTIPLE. Transfers are found by requestor and property in
// logarithmic time.
//
// Made when the window first offers a selection; used, like the window's backend, only with the window
// locked.

#include "X11Atoms.h"
#include "X11ErrorLedger.h"

#include <SupportDefs.h>
#include <WindowBackend.h>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

namespace kit::x11 {

class X11Selections {
public:
    // `display` is the window's connection, for the round trips, and `window` the window.
    X11Selections(Display* display, Window window, const Atoms& atoms, kit::WindowHost* host);
    ~X11Selections();
    X11Selections(const X11Selections&) = delete;
    X11Selections& operator=(const X11Selections&) = delete;

    // Opens the selections' connection and makes their window; false with `error` set when it cannot.
    bool Open(std::string* error);
    int ConnectionFd() const;

    // Takes ownership of `selection` at `time`, the time of the input that caused it, or failing that at the
    // server's time of now; false when the server gave it to someone else. Events for the window may be read
    // meanwhile.
    bool Claim(Atom selection, Time time);
    // False when the server gave CLIPBOARD to someone else (nothing is kept then).
    bool SetClipboard(kit::TextRange text, Time time);

    // Answers what has come, for `budget` at most; true when some is left for another pass, which must come
    // before the thread sleeps on the descriptor (XCB may hold it already).
    bool ProcessEvents(bigtime_t budget);
    // For a window that is going away: when it holds CLIPBOARD and a clipboard manager runs (the owner of
    // CLIPBOARD_MANAGER), asks the manager to keep the text (SAVE_TARGETS, as the freedesktop clipboard
    // manager conventions have it) and answers its requests until it says it has, or `patience` has passed,
    // whatever the manager sends meanwhile.
    void HandClipboardToManager(bigtime_t patience);

private:
    using TransferKey = std::pair<xcb_window_t, xcb_atom_t>; // requestor, property
    struct Transfer {
        xcb_atom_t type;
        kit::TextRange text;
        int64 offset; // into text, of the next chunk
        bigtime_t lastActivity;
    };
    using TransferMap = std::map<TransferKey, Transfer>;

    struct FreeEvent {
        void operator()(xcb_generic_event_t* event) const { free(event); }
    };
    using EventPtr = std::unique_ptr<xcb_generic_event_t, FreeEvent>;

    // The next event: the one held over from the last pass, or XCB's next, read if need be; null for none.
    EventPtr NextEvent();
    bool ReadEvents(bigtime_t deadline);
    // Keeps a request for AnswerWaiting, or drops it.
    void Wait(const xcb_selection_request_event_t& request);
    bool AnswerWaiting(bigtime_t deadline);
    bool Synchronize(Time* now);
    void HandleEvent(const xcb_generic_event_t* event);
    void HandleRequest(const xcb_selection_request_event_t& request);
    void HandleClear(const xcb_selection_clear_event_t& clear);
    void HandlePropertyDeleted(const xcb_property_notify_event_t& event);
    void HandleDestroyed(xcb_window_t window);
    bool Answer(const xcb_selection_request_event_t& request, xcb_atom_t property);
    bool AnswerMultiple(const xcb_selection_request_event_t& request, xcb_atom_t property);
    bool SendText(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type, const kit::TextRange& text);
    bool StartTransfer(
        xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type, const kit::TextRange& text);
    // Fills the chunk buffer from text at `offset`, at most one chunk; the bytes to send, and in `used` the
    // bytes of text they came from.
    size_t FillChunk(const kit::TextRange& text, int64 offset, xcb_atom_t type, int64* used);
    void SendNextChunk(const TransferKey& key, Transfer& transfer);
    void Tidy(bigtime_t now);
    void DropStalled(bigtime_t now);
    // The client (its resource base) whose window `window` is.
    uint32_t ClientOf(xcb_window_t window) const;
    uint32_t TransfersOf(uint32_t client) const;
    // Whether `client` may start another transfer, making room for it when it is owed some.
    bool HasRoomFor(uint32_t client);
    TransferMap::iterator Erase(TransferMap::iterator transfer);
    TransferMap::iterator Forget(TransferMap::iterator transfer);
    void ForgetRequestor(xcb_window_t requestor, bool watched);
    // The requestor's transfers, from its first on.
    TransferMap::iterator FirstOf(xcb_window_t requestor);
    void StopWatching(xcb_window_t requestor);
    bool Offers(xcb_atom_t selection) const;
    kit::TextRange TextOf(xcb_atom_t selection);

    // Requests made for a requestor, entered in the ledger under it.
    void ChangeProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint8_t format,
        uint32_t count, const void* data);
    void SendNotify(const xcb_selection_request_event_t& request, xcb_atom_t property);
    void Watch(xcb_window_t requestor, uint32_t mask);

    Display* fDisplay;
    Window fWindow;
    const Atoms& fAtoms;
    kit::WindowHost* fHost;
    xcb_connection_t* fConnection = nullptr;
    xcb_window_t fOwner = 0; // the selections' window
    size_t fChunkSize = 0;
    std::unique_ptr<char[]> fChunk; // fChunkSize bytes
    EventPtr fHeld; // read by a flush after the last pass ended
    std::deque<xcb_selection_request_event_t> fWaiting; // requests read, to be answered
    std::unordered_map<uint32_t, uint32_t> fWaitingFrom; // how many each client has there
    uint32_t fClientMask = ~0u; // of a resource id, the bits that name its client
    Time fPrimaryTime = CurrentTime;
    Time fClipboardTime = CurrentTime;
    kit::TextRange fClipboard;
    TransferMap fTransfers;
    std::unordered_map<uint32_t, uint32_t> fTransfersOf; // how many each client has there
    ErrorLedger fLedger;
    bigtime_t fLastStallCheck = 0;
    bool fManagerAnswered = false;
};

// UTF-8 as Latin-1 for the STRING target, in place: characters beyond it become '?'. Text comes in chunks:
// a character cut by the chunk's end is left for the next chunk unless this is the `last`. Returns the
// Latin-1 length; `used` is the UTF-8 consumed.
size_t Utf8ToLatin1InPlace(char* text, size_t length, bool last, size_t* used);

} // namespace kit::x11
