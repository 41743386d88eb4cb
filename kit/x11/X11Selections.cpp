#include "X11Selections.h"

#include "Utf8.h"
#include "X11Connection.h"

#include <X11/Xatom.h>

#include <poll.h>

#include <algorithm>
#include <new>

namespace kit::x11 {

namespace {

// A requestor that takes longer than this between two chunks has stalled or died unnoticed.
const bigtime_t kTransferPatience = 30'000'000;

size_t SafeChunkSize(Display* display)
{
    long words = XExtendedMaxRequestSize(display);
    if (words <= 0)
        words = XMaxRequestSize(display);
    // Room for the ChangeProperty request's own header; 256 KiB is plenty per round trip.
    size_t bytes = size_t(words) * 4;
    size_t room = bytes > 1024 ? bytes - 1024 : 4096;
    return std::min<size_t>(256 * 1024, room);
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
    , fChunkSize(SafeChunkSize(display))
    , fChunk(std::make_unique_for_overwrite<char[]>(fChunkSize))
{
}

X11Selections::~X11Selections()
{
    ErrorTrap trap(fDisplay);
    for (const Transfer& transfer : fTransfers)
        XSelectInput(fDisplay, transfer.requestor, NoEventMask);
}

bool X11Selections::Claim(Atom selection, Time time)
{
    XSetSelectionOwner(fDisplay, selection, fWindow, time);
    if (XGetSelectionOwner(fDisplay, selection) != fWindow)
        return false;
    if (selection == XA_PRIMARY)
        fPrimaryTime = time;
    else if (selection == fAtoms.clipboard)
        fClipboardTime = time;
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

bool X11Selections::HandleEvent(const XEvent& event)
{
    switch (event.type) {
    case SelectionRequest:
        HandleRequest(event.xselectionrequest);
        return true;
    case SelectionClear:
        HandleClear(event.xselectionclear);
        return true;
    case PropertyNotify:
        return event.xproperty.state == PropertyDelete && HandlePropertyDeleted(event.xproperty);
    case DestroyNotify:
        return HandleDestroyed(event.xdestroywindow.window);
    default:
        return false;
    }
}

void X11Selections::DropStalled(bigtime_t now)
{
    auto stalled = [&](const Transfer& transfer) { return now - transfer.lastActivity > kTransferPatience; };
    for (auto found = std::find_if(fTransfers.begin(), fTransfers.end(), stalled); found != fTransfers.end();
         found = std::find_if(fTransfers.begin(), fTransfers.end(), stalled))
        Forget(found->requestor, found->property);
}

void X11Selections::HandClipboardToManager(bigtime_t patience)
{
    if (fClipboard.text == nullptr || XGetSelectionOwner(fDisplay, fAtoms.clipboard) != fWindow
        || XGetSelectionOwner(fDisplay, fAtoms.clipboardManager) == None)
        return;
    Atom keep[] = { fAtoms.utf8String, XA_STRING };
    XChangeProperty(fDisplay, fWindow, fAtoms.kitSaveTargets, XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(keep), 2);
    XConvertSelection(fDisplay, fAtoms.clipboardManager, fAtoms.saveTargets, fAtoms.kitSaveTargets, fWindow,
        fClipboardTime);
    XFlush(fDisplay);
    bigtime_t deadline = system_time() + patience;
    for (;;) {
        while (XPending(fDisplay) > 0) {
            XEvent event;
            XNextEvent(fDisplay, &event);
            // The manager's answer, whatever it says, ends the wait: it has the text, or it will not take it.
            if (event.type == SelectionNotify && event.xselection.requestor == fWindow
                && event.xselection.selection == fAtoms.clipboardManager)
                return;
            HandleEvent(event);
        }
        bigtime_t left = deadline - system_time();
        if (left <= 0)
            return;
        pollfd descriptor = { ConnectionNumber(fDisplay), POLLIN, 0 };
        poll(&descriptor, 1, int(std::min<bigtime_t>(left / 1000 + 1, 1000)));
    }
}

void X11Selections::HandleRequest(const XSelectionRequestEvent& request)
{
    // Clients from before ICCCM 2 name no property: the target doubles as one.
    Atom property = request.property != None ? request.property : request.target;
    XSelectionEvent reply = {};
    reply.type = SelectionNotify;
    reply.display = fDisplay;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    ErrorTrap trap(fDisplay);
    // Short of memory the request is refused, never left unanswered: the requestor would wait for ever.
    try {
        reply.property = Answer(request, property) ? property : None;
    } catch (const std::bad_alloc&) {
        reply.property = None;
    }
    XSendEvent(fDisplay, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    if (trap.Failed())
        Forget(request.requestor, property);
}

bool X11Selections::Answer(const XSelectionRequestEvent& request, Atom property)
{
    if (request.selection == fSilent || request.owner != fWindow)
        return false;
    kit::TextRange text = TextOf(request.selection);
    if (text.text == nullptr)
        return false;
    if (request.target == fAtoms.targets) {
        // SAVE_TARGETS says that the text is handed to a clipboard manager when the window goes.
        Atom targets[] = { fAtoms.targets, fAtoms.multiple, fAtoms.timestamp, fAtoms.saveTargets,
            fAtoms.utf8String, XA_STRING, fAtoms.text };
        XChangeProperty(fDisplay, request.requestor, property, XA_ATOM, 32, PropModeReplace,
            reinterpret_cast<unsigned char*>(targets), int(sizeof targets / sizeof targets[0]));
        return true;
    }
    if (request.target == fAtoms.timestamp) {
        long time = long(request.selection == XA_PRIMARY ? fPrimaryTime : fClipboardTime);
        XChangeProperty(fDisplay, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
            reinterpret_cast<unsigned char*>(&time), 1);
        return true;
    }
    if (request.target == fAtoms.multiple)
        return AnswerMultiple(request, property);
    if (request.target == fAtoms.utf8String || request.target == fAtoms.text)
        return SendText(request.requestor, property, fAtoms.utf8String, text);
    if (request.target == XA_STRING)
        return SendText(request.requestor, property, XA_STRING, text);
    return false;
}

// MULTIPLE: the requestor's property lists (target, property) pairs; each is answered as a request of its
// own, and the ones that cannot be get None for a property.
bool X11Selections::AnswerMultiple(const XSelectionRequestEvent& request, Atom property)
{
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
    std::vector<long> pairs;
    if (format == 32)
        pairs.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + (count & ~1ul));
    XFree(data);
    if (pairs.empty())
        return false;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        XSelectionRequestEvent single = request;
        single.target = Atom(pairs[i]);
        single.property = Atom(pairs[i + 1]);
        if (single.target == fAtoms.multiple || single.property == None || !Answer(single, single.property))
            pairs[i + 1] = long(None);
    }
    XChangeProperty(fDisplay, request.requestor, property, fAtoms.atomPair, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(pairs.data()), int(pairs.size()));
    return true;
}

kit::TextRange X11Selections::TextOf(Atom selection)
{
    if (selection == fAtoms.clipboard)
        return fClipboard;
    if (selection == XA_PRIMARY)
        return fHost->PrimaryText();
    return kit::TextRange();
}

size_t X11Selections::FillChunk(const kit::TextRange& text, int64 offset, Atom type, int64* used)
{
    int64 remaining = text.Length() - offset;
    size_t length = size_t(std::min<int64>(remaining, int64(fChunkSize)));
    text.text->Copy(text.start + offset, int64(length), fChunk.get());
    *used = int64(length);
    if (type != XA_STRING)
        return length;
    size_t consumed = 0;
    size_t size = Utf8ToLatin1InPlace(fChunk.get(), length, int64(length) == remaining, &consumed);
    *used = int64(consumed);
    return size;
}

bool X11Selections::SendText(Window requestor, Atom property, Atom type, const kit::TextRange& text)
{
    if (text.Length() <= int64(fChunkSize)) {
        int64 used = 0;
        size_t size = FillChunk(text, 0, type, &used);
        XChangeProperty(fDisplay, requestor, property, type, 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(fChunk.get()), int(size));
        return true;
    }
    // A new request on a property still in transfer starts over.
    Forget(requestor, property);
    try {
        fTransfers.push_back(Transfer { requestor, property, type, text, 0, system_time() });
    } catch (const std::bad_alloc&) {
        return false; // refused; the requestor may ask again
    }
    // Watch for the requestor's deletes before it can see the INCR property and make one.
    XSelectInput(fDisplay, requestor, PropertyChangeMask | StructureNotifyMask);
    // A lower bound, as INCR asks: Latin-1 takes at least a byte for every four of UTF-8.
    long size = long(type == XA_STRING ? (text.Length() + 3) / 4 : text.Length());
    XChangeProperty(fDisplay, requestor, property, fAtoms.incr, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(&size), 1);
    return true;
}

bool X11Selections::HandlePropertyDeleted(const XPropertyEvent& event)
{
    auto found = std::find_if(fTransfers.begin(), fTransfers.end(), [&](const Transfer& transfer) {
        return transfer.requestor == event.window && transfer.property == event.atom;
    });
    if (found == fTransfers.end())
        return false;
    ErrorTrap trap(fDisplay);
    SendNextChunk(*found);
    bool done = found->offset > found->text.Length();
    if (trap.Failed() || done)
        Forget(event.window, event.atom);
    return true;
}

void X11Selections::SendNextChunk(Transfer& transfer)
{
    // The last chunk is empty: offset steps past the end once it has gone out.
    size_t size = 0;
    int64 used = 1;
    if (transfer.offset < transfer.text.Length())
        size = FillChunk(transfer.text, transfer.offset, transfer.type, &used);
    XChangeProperty(fDisplay, transfer.requestor, transfer.property, transfer.type, 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(fChunk.get()), int(size));
    transfer.offset += used;
    transfer.lastActivity = system_time();
}

bool X11Selections::HandleDestroyed(Window window)
{
    bool any = false;
    for (auto it = fTransfers.begin(); it != fTransfers.end();) {
        if (it->requestor == window) {
            it = fTransfers.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    return any;
}

void X11Selections::Forget(Window requestor, Atom property)
{
    auto found = std::find_if(fTransfers.begin(), fTransfers.end(), [&](const Transfer& transfer) {
        return transfer.requestor == requestor && transfer.property == property;
    });
    if (found == fTransfers.end())
        return;
    fTransfers.erase(found);
    StopWatching(requestor);
}

void X11Selections::StopWatching(Window requestor)
{
    bool stillUsed = std::any_of(fTransfers.begin(), fTransfers.end(),
        [&](const Transfer& transfer) { return transfer.requestor == requestor; });
    if (stillUsed)
        return;
    ErrorTrap trap(fDisplay);
    XSelectInput(fDisplay, requestor, NoEventMask);
}

void X11Selections::HandleClear(const XSelectionClearEvent& clear)
{
    // A clear from before our latest claim is stale.
    if (XGetSelectionOwner(fDisplay, clear.selection) == fWindow)
        return;
    if (clear.selection == XA_PRIMARY) {
        fHost->SelectionLost(kit::Selection::Primary);
    } else if (clear.selection == fAtoms.clipboard) {
        fClipboard = kit::TextRange();
        fHost->SelectionLost(kit::Selection::Clipboard);
    }
}

} // namespace kit::x11
