#include "X11Paste.h"

#include <AppDefs.h>
#include <Message.h>

#include "Utf8.h"

#include <X11/Xatom.h>

#include <algorithm>

namespace kit::x11 {

namespace {

// Longer text is cut here.
const size_t kMaxPasteBytes = 1 << 20;
// What one read of a property asks for, in the 32-bit units XGetWindowProperty counts.
const long kReadUnits = long(kMaxPasteBytes / 4);

} // namespace

X11Paste::X11Paste(Display* display, Window window, const Atoms& atoms, kit::WindowHost* host)
    : fDisplay(display)
    , fWindow(window)
    , fAtoms(atoms)
    , fHost(host)
{
    fTransfers[0].property = atoms.kitPaste;
    fTransfers[1].property = atoms.kitPasteNext;
}

void X11Paste::Request(Atom selection, Time time)
{
    Transfer* transfer = &fTransfers[fCurrent];
    if (transfer->inPieces) {
        // Read to its end on its property; the other one takes this paste. A transfer still left there
        // from before is given up: its owner, waiting for a delete that does not come, times out.
        transfer->wanted = false;
        fCurrent = 1 - fCurrent;
        transfer = &fTransfers[fCurrent];
    }
    transfer->inPieces = false;
    transfer->wanted = true;
    transfer->full = false;
    transfer->text.clear();
    fSelection = selection;
    fTime = time;
    XDeleteProperty(fDisplay, fWindow, transfer->property);
    XConvertSelection(fDisplay, selection, fAtoms.utf8String, transfer->property, fWindow, time);
}

bool X11Paste::HandleEvent(const XEvent& event)
{
    if (event.type == SelectionNotify)
        return HandleAnswer(event.xselection);
    if (event.type == PropertyNotify)
        return HandlePiece(event.xproperty);
    return false;
}

bool X11Paste::HandleAnswer(const XSelectionEvent& answer)
{
    Transfer& transfer = fTransfers[fCurrent];
    if (answer.requestor != fWindow || answer.selection != fSelection
        || (answer.property != None && answer.property != transfer.property))
        return false;
    if (answer.property == None && answer.target == fAtoms.utf8String) {
        XConvertSelection(fDisplay, fSelection, XA_STRING, transfer.property, fWindow, fTime);
        return true;
    }
    fSelection = None;
    if (answer.property != None)
        Deliver(transfer);
    return true;
}

bool X11Paste::HandlePiece(const XPropertyEvent& event)
{
    if (event.window != fWindow || event.state != PropertyNewValue)
        return false;
    for (Transfer& transfer : fTransfers) {
        if (transfer.inPieces && event.atom == transfer.property) {
            TakePiece(transfer);
            return true;
        }
    }
    return false;
}

// What a property held when it was taken: read (as far as a paste keeps) and deleted. The delete is also
// what tells an INCR owner to send its next piece.
X11Paste::Taken::Taken(Display* display, Window window, Atom property)
{
    read = XGetWindowProperty(display, window, property, 0, kReadUnits, False, AnyPropertyType, &type,
               &format, &count, &remaining, &data)
        == Success;
    XDeleteProperty(display, window, property);
}

X11Paste::Taken::~Taken()
{
    if (data != nullptr)
        XFree(data);
}

void X11Paste::Deliver(Transfer& transfer)
{
    Taken taken(fDisplay, fWindow, transfer.property);
    if (!taken.read || taken.data == nullptr)
        return;
    if (taken.type == fAtoms.incr) {
        transfer.inPieces = true;
        return;
    }
    std::string text;
    AppendText(&text, taken);
    Post(text);
}

// A piece of no bytes ends the transfer.
void X11Paste::TakePiece(Transfer& transfer)
{
    Taken taken(fDisplay, fWindow, transfer.property);
    bool ended = !taken.read || (taken.count == 0 && taken.remaining == 0);
    if (!ended && transfer.wanted && !transfer.full)
        transfer.full = !AppendText(&transfer.text, taken);
    if (!ended)
        return;
    transfer.inPieces = false;
    if (transfer.wanted)
        Post(transfer.text);
    transfer.wanted = false;
    std::string().swap(transfer.text);
}

bool X11Paste::AppendText(std::string* text, const Taken& taken)
{
    const unsigned char* data = taken.data;
    unsigned long count = taken.count;
    if (taken.format != 8 || data == nullptr)
        return true;
    if (taken.type == fAtoms.utf8String || taken.type == fAtoms.text) {
        size_t room = kMaxPasteBytes - std::min(kMaxPasteBytes, text->size());
        text->append(reinterpret_cast<const char*>(data), std::min<size_t>(count, room));
        if (count <= room)
            return true;
        // Cut at the limit, the text still ends with a whole character.
        text->erase(utf8::WholeLength(*text));
        return false;
    }
    if (taken.type == XA_STRING) {
        for (unsigned long i = 0; i < count; i++) {
            if (text->size() + 2 > kMaxPasteBytes)
                return false;
            utf8::Append(text, data[i]);
        }
    }
    return true;
}

void X11Paste::Post(const std::string& text)
{
    if (text.empty())
        return;
    BMessage paste(B_PASTE);
    paste.AddInt64("when", system_time());
    paste.AddString("text", text);
    fHost->PostEvent(paste);
}

} // namespace kit::x11
