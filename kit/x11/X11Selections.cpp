#include "X11Selections.h"

#include "Utf8.h"
#include "X11Connection.h"

#include <X11/Xatom.h>

#include <errno.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace kit::x11 {

namespace {

// A requestor that takes longer than this between two chunks has stalled or died unnoticed.
const bigtime_t kTransferPatience = 30'000'000;
// How often transfers are looked over for stalls; a stall is dropped this much later at most.
const bigtime_t kStallCheckInterval = 1'000'000;
// Transfers under way at once, for all requestors together: many more than the programs a person pastes
// with, few enough that what they hold (a snapshot's block list each) stays small. Each client (all the
// windows of one connection) has a share of them, so that one that asks from many windows and never reads
// leaves the rest to the others; and when all are taken, a client with fewer than the most has the stalest
// of the greediest client's given to it.
const size_t kMostTransfers = 256;
const uint32_t kMostTransfersOfOne = 32;
// Pairs of a MULTIPLE that are answered; later ones get None.
const size_t kMostMultiplePairs = 64;
// The clock is read every few events of a pass: most take far less time than reading it.
const int kEventsPerClockReading = 8;
// Requests answered in a pass. An answer is a write, and XCB reads a buffer's worth (512 events) whenever it
// writes: a pass reads what has come, then answers.
const int kAnswersPerPass = 256;
// Requests waiting for an answer, in all and from one requestor's window; the rest of a flood is dropped
// unanswered, since answering it in full would read it in faster than it is handled. One requestor's flood
// thus leaves room for the others' requests. A requestor that floods gives up on its answers after a while,
// as it would with an owner that hangs; no program that pastes asks so many at once. What one requestor may
// have waiting counts all the windows of its client.
const size_t kMostWaiting = 4096;
const uint32_t kMostWaitingFromOne = 64;
// A pass while a clipboard manager is waited for, as long as the window's.
const bigtime_t kPassLength = 4'000;

size_t SafeChunkSize(xcb_connection_t* connection)
{
    // In 4-byte units, BIG-REQUESTS counted in when the server has it.
    size_t bytes = size_t(xcb_get_maximum_request_length(connection)) * 4;
    // Room for the ChangeProperty request's own header; 256 KiB is plenty for one chunk.
    size_t room = bytes > 1024 ? bytes - 1024 : 4096;
    return std::min<size_t>(256 * 1024, room);
}

void ReportUnexpected(const xcb_generic_error_t& error)
{
    fprintf(stderr, "%s: X error %u on the selections' connection (request %u.%u)\n",
        EscapeControls(program_invocation_short_name).c_str(), unsigned(error.error_code),
        unsigned(error.major_code), unsigned(error.minor_code));
}

} // namespace

size_t Utf8ToLatin1InPlace(char* text, size_t length, bool last, size_t* used)
{
    size_t out = 0;
    size_t i = 0;
    while (i < length) {
        uint8 lead = uint8(text[i]);
        if (lead < 0x80) {
            text[out++] = char(lead);
            i++;
            continue;
        }
        size_t size = utf8::SequenceLength(lead);
        if (size > 1 && i + size > length && !last)
            break; // the rest of it comes with the next chunk
        uint32 code = size == 2 ? lead & 0x1F : size == 3 ? lead & 0x0F : lead & 0x07;
        bool valid = size > 1 && i + size <= length;
        for (size_t k = 1; valid && k < size; k++) {
            uint8 next = uint8(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        text[out++] = valid && code <= 0xFF ? char(code) : '?';
        i += valid ? size : 1;
    }
    *used = i;
    return out;
}

X11Selections::X11Selections(Display* display, Window window, const Atoms& atoms, kit::WindowHost* host)
    : fDisplay(display)
    , fWindow(window)
    , fAtoms(atoms)
    , fHost(host)
{
}

X11Selections::~X11Selections()
{
    // The server drops the window, and what the connection selected on requestors' windows, with it.
    if (fConnection != nullptr)
        xcb_disconnect(fConnection);
}

bool X11Selections::Open(std::string* error)
{
    fConnection = OpenXcbConnection(error);
    if (fConnection == nullptr)
        return false;
    // Asking the server its largest request is a round trip; nothing can have come yet for it to read in.
    fChunkSize = SafeChunkSize(fConnection);
    // The server gives every client the same number of bits for its resources' ids; the rest of an id is
    // its client's base.
    fClientMask = ~xcb_get_setup(fConnection)->resource_id_mask;
    fChunk = std::make_unique_for_overwrite<char[]>(fChunkSize);
    fOwner = xcb_generate_id(fConnection);
    // Never mapped: it only owns selections and asks a clipboard manager to keep one.
    uint32_t overrideRedirect = 1;
    xcb_create_window(fConnection, XCB_COPY_FROM_PARENT, fOwner, xcb_window_t(DefaultRootWindow(fDisplay)),
        -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
        &overrideRedirect);
    if (xcb_connection_has_error(fConnection)) {
        if (error)
            *error = "the connection to the X display \"" + EscapeControls(DisplayName()) + "\" broke";
        return false;
    }
    return true;
}

int X11Selections::ConnectionFd() const
{
    return xcb_get_file_descriptor(fConnection);
}

// The selections' connection must make the claim, for the server sends the owner's events to the client
// that claimed. Whether it held is asked over the window's connection, which can wait for an answer: one on
// the selections' would read in all that a flood has left waiting in the server first.
bool X11Selections::Claim(Atom selection, Time time)
{
    // The server ignores a claim older than the selection's last change, which may be our own last claim,
    // made at the server's time of now.
    Time last = selection == XA_PRIMARY ? fPrimaryTime : selection == fAtoms.clipboard ? fClipboardTime : 0;
    if (last != CurrentTime && int32_t(uint32_t(time) - uint32_t(last)) < 0)
        time = last;
    Time now = CurrentTime;
    for (int attempt = 0; attempt < 2; attempt++) {
        xcb_set_selection_owner(fConnection, fOwner, xcb_atom_t(selection), xcb_timestamp_t(time));
        if (!Synchronize(&now))
            return false;
        if (XGetSelectionOwner(fDisplay, selection) == fOwner) {
            if (selection == XA_PRIMARY)
                fPrimaryTime = time;
            else if (selection == fAtoms.clipboard)
                fClipboardTime = time;
            return true;
        }
        // A claim caused by input to another window (a find that selects a match in the log) may come with
        // a time older than the current owner's claim, which the server then ignores: again, at the
        // server's time of now.
        time = now;
    }
    return false;
}

// The selections' connection changes a property of the window, one no peer writes, and the window's
// connection waits for its PropertyNotify: the server then has handled all the selections' connection sent
// before, and the notification's time is the server's now, as ICCCM would have a time taken. A window
// already destroyed gets no notification: its DestroyNotify ends the wait instead, and is left for the
// window's event loop.
bool X11Selections::Synchronize(Time* now)
{
    fLedger.Enter(xcb_change_property(fConnection, XCB_PROP_MODE_APPEND, xcb_window_t(fWindow),
                      xcb_atom_t(fAtoms.kitTimestamp), XCB_ATOM_STRING, 8, 0, nullptr)
                      .sequence,
        0);
    xcb_flush(fConnection);
    XEvent event;
    XIfEvent(
        fDisplay, &event,
        [](Display*, XEvent* candidate, XPointer argument) -> Bool {
            auto* self = reinterpret_cast<X11Selections*>(argument);
            if (candidate->type == DestroyNotify)
                return candidate->xdestroywindow.window == self->fWindow;
            return candidate->type == PropertyNotify && candidate->xproperty.window == self->fWindow
                && candidate->xproperty.atom == self->fAtoms.kitTimestamp;
        },
        reinterpret_cast<XPointer>(this));
    if (event.type == DestroyNotify) {
        XPutBackEvent(fDisplay, &event);
        return false;
    }
    *now = event.xproperty.time;
    return true;
}

bool X11Selections::SetClipboard(kit::TextRange text, Time time)
{
    fClipboard = std::move(text);
    if (fClipboard.text != nullptr && Claim(fAtoms.clipboard, time))
        return true;
    fClipboard = kit::TextRange();
    return false;
}

X11Selections::EventPtr X11Selections::NextEvent()
{
    if (fHeld != nullptr)
        return std::move(fHeld);
    return EventPtr(xcb_poll_for_event(fConnection));
}

// Reading has the budget, answering half as much again: a flood must not leave its requests no time to be
// answered, nor a backlog of them keep the reading from what else has come.
bool X11Selections::ProcessEvents(bigtime_t budget)
{
    bigtime_t start = system_time();
    Tidy(start);
    bool readAll = ReadEvents(start + budget);
    bool answeredAll = AnswerWaiting(system_time() + budget / 2);
    xcb_flush(fConnection);
    if (xcb_connection_has_error(fConnection))
        EndForLostDisplay(DisplayName());
    // Writing may have read: what came then waits in XCB's queue, the descriptor quiet.
    if (readAll && fHeld == nullptr)
        fHeld.reset(xcb_poll_for_queued_event(fConnection));
    return !readAll || !answeredAll || fHeld != nullptr;
}

// True when all that had come was read.
bool X11Selections::ReadEvents(bigtime_t deadline)
{
    for (int read = 1;; read++) {
        if (read % kEventsPerClockReading == 0 && system_time() >= deadline)
            return false;
        EventPtr event = NextEvent();
        if (event == nullptr)
            return true;
        if ((event->response_type & 0x7F) == XCB_SELECTION_REQUEST)
            Wait(*reinterpret_cast<const xcb_selection_request_event_t*>(event.get()));
        else
            HandleEvent(event.get());
        fLedger.Settle(event->full_sequence);
    }
}

void X11Selections::Wait(const xcb_selection_request_event_t& request)
{
    if (fWaiting.size() >= kMostWaiting)
        return; // dropped
    uint32_t& waiting = fWaitingFrom[ClientOf(request.requestor)];
    if (waiting >= kMostWaitingFromOne)
        return;
    fWaiting.push_back(request);
    waiting++;
}

// True when none are left waiting.
bool X11Selections::AnswerWaiting(bigtime_t deadline)
{
    for (int answered = 1; !fWaiting.empty() && answered <= kAnswersPerPass; answered++) {
        if (answered % kEventsPerClockReading == 0 && system_time() >= deadline)
            return false;
        xcb_selection_request_event_t request = fWaiting.front();
        fWaiting.pop_front();
        auto from = fWaitingFrom.find(ClientOf(request.requestor));
        if (--from->second == 0)
            fWaitingFrom.erase(from);
        HandleRequest(request);
    }
    return fWaiting.empty();
}

void X11Selections::HandleEvent(const xcb_generic_event_t* event)
{
    switch (event->response_type & 0x7F) {
    case 0: {
        const auto* error = reinterpret_cast<const xcb_generic_error_t*>(event);
        if (!fLedger.Failed(error->full_sequence))
            ReportUnexpected(*error);
        break;
    }
    case XCB_SELECTION_CLEAR:
        HandleClear(*reinterpret_cast<const xcb_selection_clear_event_t*>(event));
        break;
    case XCB_PROPERTY_NOTIFY: {
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notify->state == XCB_PROPERTY_DELETE)
            HandlePropertyDeleted(*notify);
        break;
    }
    case XCB_SELECTION_NOTIFY: {
        // The clipboard manager's answer, whatever it says, ends the hand-off: it has the text, or it will
        // not take it.
        const auto* answer = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
        if (answer->requestor == fOwner && answer->selection == xcb_atom_t(fAtoms.clipboardManager))
            fManagerAnswered = true;
        break;
    }
    case XCB_DESTROY_NOTIFY:
        HandleDestroyed(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window);
        break;
    default:
        break;
    }
}

void X11Selections::Tidy(bigtime_t now)
{
    // A failure is nearly always a requestor gone: none of its transfers can go on.
    for (xcb_window_t requestor : fLedger.TakeFailures())
        ForgetRequestor(requestor, true);
    if (now - fLastStallCheck >= kStallCheckInterval)
        DropStalled(now);
}

void X11Selections::DropStalled(bigtime_t now)
{
    fLastStallCheck = now;
    for (auto it = fTransfers.begin(); it != fTransfers.end();) {
        if (now - it->second.lastActivity > kTransferPatience)
            it = Forget(it);
        else
            ++it;
    }
}

void X11Selections::HandClipboardToManager(bigtime_t patience)
{
    if (fClipboard.text == nullptr || XGetSelectionOwner(fDisplay, fAtoms.clipboard) != fOwner
        || XGetSelectionOwner(fDisplay, fAtoms.clipboardManager) == None)
        return;
    uint32_t keep[] = { uint32_t(fAtoms.utf8String), uint32_t(XA_STRING) };
    xcb_change_property(fConnection, XCB_PROP_MODE_REPLACE, fOwner, xcb_atom_t(fAtoms.kitSaveTargets),
        XCB_ATOM_ATOM, 32, 2, keep);
    xcb_convert_selection(fConnection, fOwner, xcb_atom_t(fAtoms.clipboardManager),
        xcb_atom_t(fAtoms.saveTargets), xcb_atom_t(fAtoms.kitSaveTargets), xcb_timestamp_t(fClipboardTime));
    xcb_flush(fConnection);
    // The deadline is looked at every pass: a manager may send requests for as long as it likes.
    fManagerAnswered = false;
    bigtime_t deadline = system_time() + patience;
    for (bigtime_t now = system_time(); !fManagerAnswered && now < deadline; now = system_time()) {
        if (ProcessEvents(std::min(kPassLength, deadline - now)))
            continue;
        pollfd descriptor = { ConnectionFd(), POLLIN, 0 };
        poll(&descriptor, 1, int(std::min<bigtime_t>((deadline - now) / 1000 + 1, 1000)));
    }
}

void X11Selections::HandleRequest(const xcb_selection_request_event_t& request)
{
    // Clients from before ICCCM 2 name no property: the target doubles as one.
    xcb_atom_t property = request.property != XCB_NONE ? request.property : request.target;
    // Short of memory the request is refused, never left unanswered: the requestor would wait for ever.
    bool answered = false;
    try {
        answered = Answer(request, property);
    } catch (const std::bad_alloc&) {
        answered = false;
    }
    SendNotify(request, answered ? property : XCB_NONE);
}

// The text is had only for the targets that send it: a snapshot of a long log costs a pointer per block,
// too much to pay for each of a flood of TARGETS.
bool X11Selections::Answer(const xcb_selection_request_event_t& request, xcb_atom_t property)
{
    if (request.owner != fOwner || !Offers(request.selection))
        return false;
    if (request.target == xcb_atom_t(fAtoms.targets)) {
        // SAVE_TARGETS says that the text is handed to a clipboard manager when the window goes.
        uint32_t targets[] = { uint32_t(fAtoms.targets), uint32_t(fAtoms.multiple),
            uint32_t(fAtoms.timestamp), uint32_t(fAtoms.saveTargets), uint32_t(fAtoms.utf8String),
            uint32_t(XA_STRING), uint32_t(fAtoms.text) };
        ChangeProperty(request.requestor, property, XCB_ATOM_ATOM, 32, 7, targets);
        return true;
    }
    if (request.target == xcb_atom_t(fAtoms.timestamp)) {
        uint32_t time = uint32_t(request.selection == XCB_ATOM_PRIMARY ? fPrimaryTime : fClipboardTime);
        ChangeProperty(request.requestor, property, XCB_ATOM_INTEGER, 32, 1, &time);
        return true;
    }
    if (request.target == xcb_atom_t(fAtoms.multiple))
        return AnswerMultiple(request, property);
    xcb_atom_t type = XCB_ATOM_STRING;
    if (request.target == xcb_atom_t(fAtoms.utf8String) || request.target == xcb_atom_t(fAtoms.text))
        type = xcb_atom_t(fAtoms.utf8String);
    else if (request.target != XCB_ATOM_STRING)
        return false;
    kit::TextRange text = TextOf(request.selection);
    return text.text != nullptr && SendText(request.requestor, property, type, text);
}

// MULTIPLE: the requestor's property lists (target, property) pairs; each is answered as a request of its
// own, and the ones that cannot be get None for a property. The list is read over the window's connection:
// a round trip there waits behind nothing another client sends.
bool X11Selections::AnswerMultiple(const xcb_selection_request_event_t& request, xcb_atom_t property)
{
    std::vector<uint32_t> pairs;
    {
        ErrorTrap trap(fDisplay);
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(fDisplay, request.requestor, property, 0, 1024, False, AnyPropertyType, &type,
                &format, &count, &after, &data)
                != Success
            || data == nullptr)
            return false;
        if (format == 32)
            pairs.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + (count & ~1ul));
        XFree(data);
    }
    if (pairs.empty())
        return false;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        xcb_selection_request_event_t single = request;
        single.target = pairs[i];
        single.property = pairs[i + 1];
        if (i / 2 >= kMostMultiplePairs || single.target == xcb_atom_t(fAtoms.multiple)
            || single.property == XCB_NONE || !Answer(single, single.property))
            pairs[i + 1] = XCB_NONE;
    }
    ChangeProperty(
        request.requestor, property, xcb_atom_t(fAtoms.atomPair), 32, uint32_t(pairs.size()), pairs.data());
    return true;
}

bool X11Selections::Offers(xcb_atom_t selection) const
{
    return selection == XCB_ATOM_PRIMARY
        || (selection == xcb_atom_t(fAtoms.clipboard) && fClipboard.text != nullptr);
}

kit::TextRange X11Selections::TextOf(xcb_atom_t selection)
{
    if (selection == xcb_atom_t(fAtoms.clipboard))
        return fClipboard;
    if (selection == XCB_ATOM_PRIMARY)
        return fHost->PrimaryText();
    return kit::TextRange();
}

size_t X11Selections::FillChunk(const kit::TextRange& text, int64 offset, xcb_atom_t type, int64* used)
{
    int64 remaining = text.Length() - offset;
    size_t length = size_t(std::min<int64>(remaining, int64(fChunkSize)));
    text.text->Copy(text.start + offset, int64(length), fChunk.get());
    *used = int64(length);
    if (type != XCB_ATOM_STRING)
        return length;
    size_t consumed = 0;
    size_t size = Utf8ToLatin1InPlace(fChunk.get(), length, int64(length) == remaining, &consumed);
    *used = int64(consumed);
    return size;
}

bool X11Selections::SendText(
    xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type, const kit::TextRange& text)
{
    if (text.Length() > int64(fChunkSize))
        return StartTransfer(requestor, property, type, text);
    int64 used = 0;
    size_t size = FillChunk(text, 0, type, &used);
    ChangeProperty(requestor, property, type, 8, uint32_t(size), fChunk.get());
    return true;
}

bool X11Selections::StartTransfer(
    xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type, const kit::TextRange& text)
{
    // A new request on a property still in transfer starts over.
    auto again = fTransfers.find({ requestor, property });
    if (again != fTransfers.end())
        Erase(again);
    if (!HasRoomFor(ClientOf(requestor))) {
        StopWatching(requestor);
        return false; // refused; the requestor may ask again
    }
    try {
        fTransfers.emplace(TransferKey { requestor, property }, Transfer { type, text, 0, system_time() });
        fTransfersOf[ClientOf(requestor)]++;
    } catch (const std::bad_alloc&) {
        fTransfers.erase({ requestor, property });
        StopWatching(requestor);
        return false;
    }
    // Watch for the requestor's deletes before it can see the INCR property and make one.
    Watch(requestor, XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    // A lower bound, as INCR asks: Latin-1 takes at least a byte for every four of UTF-8.
    uint32_t size = uint32_t(std::min<int64>(
        type == XCB_ATOM_STRING ? (text.Length() + 3) / 4 : text.Length(), int64(UINT32_MAX)));
    ChangeProperty(requestor, property, xcb_atom_t(fAtoms.incr), 32, 1, &size);
    return true;
}

void X11Selections::HandlePropertyDeleted(const xcb_property_notify_event_t& event)
{
    auto found = fTransfers.find({ event.window, event.atom });
    if (found == fTransfers.end())
        return;
    SendNextChunk(found->first, found->second);
    if (found->second.offset > found->second.text.Length())
        Forget(found);
}

void X11Selections::SendNextChunk(const TransferKey& key, Transfer& transfer)
{
    // The last chunk is empty: offset steps past the end once it has gone out.
    size_t size = 0;
    int64 used = 1;
    if (transfer.offset < transfer.text.Length())
        size = FillChunk(transfer.text, transfer.offset, transfer.type, &used);
    ChangeProperty(key.first, key.second, transfer.type, 8, uint32_t(size), fChunk.get());
    transfer.offset += used;
    transfer.lastActivity = system_time();
}

// The window's number is free for the server to give another client's window: what failed of ours to this
// one must not end that one's transfers.
void X11Selections::HandleDestroyed(xcb_window_t window)
{
    ForgetRequestor(window, false);
    fLedger.Disown(window);
}

X11Selections::TransferMap::iterator X11Selections::FirstOf(xcb_window_t requestor)
{
    return fTransfers.lower_bound({ requestor, 0 });
}

uint32_t X11Selections::ClientOf(xcb_window_t window) const
{
    return window & fClientMask;
}

uint32_t X11Selections::TransfersOf(uint32_t client) const
{
    auto found = fTransfersOf.find(client);
    return found != fTransfersOf.end() ? found->second : 0;
}

bool X11Selections::HasRoomFor(uint32_t client)
{
    uint32_t own = TransfersOf(client);
    if (own >= kMostTransfersOfOne)
        return false;
    if (fTransfers.size() < kMostTransfers)
        return true;
    auto greediest = std::max_element(fTransfersOf.begin(), fTransfersOf.end(),
        [](const auto& a, const auto& b) { return a.second < b.second; });
    if (greediest == fTransfersOf.end() || greediest->second <= own + 1)
        return false; // the share is fair already
    uint32_t greedy = greediest->first;
    auto stalest = fTransfers.end();
    for (auto it = fTransfers.begin(); it != fTransfers.end(); ++it) {
        if (ClientOf(it->first.first) == greedy
            && (stalest == fTransfers.end() || it->second.lastActivity < stalest->second.lastActivity))
            stalest = it;
    }
    Forget(stalest);
    return true;
}

X11Selections::TransferMap::iterator X11Selections::Erase(TransferMap::iterator transfer)
{
    auto count = fTransfersOf.find(ClientOf(transfer->first.first));
    if (count != fTransfersOf.end() && --count->second == 0)
        fTransfersOf.erase(count);
    return fTransfers.erase(transfer);
}

X11Selections::TransferMap::iterator X11Selections::Forget(TransferMap::iterator transfer)
{
    xcb_window_t requestor = transfer->first.first;
    auto next = Erase(transfer);
    StopWatching(requestor);
    return next;
}

// A requestor `watched` may still exist, and is told no more of its window's changes.
void X11Selections::ForgetRequestor(xcb_window_t requestor, bool watched)
{
    auto first = FirstOf(requestor);
    auto end = first;
    while (end != fTransfers.end() && end->first.first == requestor)
        ++end;
    if (first == end)
        return;
    while (first != end)
        first = Erase(first);
    if (watched)
        StopWatching(requestor);
}

void X11Selections::StopWatching(xcb_window_t requestor)
{
    auto first = FirstOf(requestor);
    if (first != fTransfers.end() && first->first.first == requestor)
        return; // other transfers still need its window's changes
    // It may be gone already: nothing to undo then.
    uint32_t none = 0;
    fLedger.Enter(xcb_change_window_attributes(fConnection, requestor, XCB_CW_EVENT_MASK, &none).sequence, 0);
}

void X11Selections::HandleClear(const xcb_selection_clear_event_t& clear)
{
    // A clear from before our latest claim is stale.
    if (XGetSelectionOwner(fDisplay, clear.selection) == fOwner)
        return;
    if (clear.selection == XCB_ATOM_PRIMARY) {
        fHost->SelectionLost(kit::Selection::Primary);
    } else if (clear.selection == xcb_atom_t(fAtoms.clipboard)) {
        fClipboard = kit::TextRange();
        fHost->SelectionLost(kit::Selection::Clipboard);
    }
}

void X11Selections::ChangeProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint8_t format,
    uint32_t count, const void* data)
{
    xcb_void_cookie_t cookie = xcb_change_property(
        fConnection, XCB_PROP_MODE_REPLACE, window, property, type, format, count, data);
    fLedger.Enter(cookie.sequence, window);
}

void X11Selections::SendNotify(const xcb_selection_request_event_t& request, xcb_atom_t property)
{
    // Every event goes out as 32 bytes.
    union {
        xcb_selection_notify_event_t notify;
        char bytes[32];
    } event = {};
    event.notify.response_type = XCB_SELECTION_NOTIFY;
    event.notify.time = request.time;
    event.notify.requestor = request.requestor;
    event.notify.selection = request.selection;
    event.notify.target = request.target;
    event.notify.property = property;
    xcb_void_cookie_t cookie
        = xcb_send_event(fConnection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, event.bytes);
    fLedger.Enter(cookie.sequence, request.requestor);
}

void X11Selections::Watch(xcb_window_t requestor, uint32_t mask)
{
    xcb_void_cookie_t cookie = xcb_change_window_attributes(fConnection, requestor, XCB_CW_EVENT_MASK, &mask);
    fLedger.Enter(cookie.sequence, requestor);
}

} // namespace kit::x11
