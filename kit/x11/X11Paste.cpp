#include "X11Paste.h"

#include <AppDefs.h>
#include <Message.h>

#include "Utf8.h"

#include <X11/Xatom.h>

#include <string>

namespace kit::x11 {

namespace {

// Longer text is cut here: 1 MiB, in the 32-bit units XGetWindowProperty counts.
const long kMaxPasteUnits = (1 << 20) / 4;

} // namespace

X11Paste::X11Paste(Display* display, Window window, const Atoms& atoms, kit::WindowHost* host)
    : fDisplay(display)
    , fWindow(window)
    , fAtoms(atoms)
    , fHost(host)
{
}

void X11Paste::Request(Atom selection, Time time)
{
    fSelection = selection;
    fTime = time;
    XDeleteProperty(fDisplay, fWindow, fAtoms.kitPaste);
    XConvertSelection(fDisplay, selection, fAtoms.utf8String, fAtoms.kitPaste, fWindow, time);
}

bool X11Paste::HandleEvent(const XEvent& event)
{
    if (event.type != SelectionNotify || event.xselection.requestor != fWindow
        || event.xselection.selection != fSelection)
        return false;
    const XSelectionEvent& answer = event.xselection;
    if (answer.property == None && answer.target == fAtoms.utf8String) {
        XConvertSelection(fDisplay, fSelection, XA_STRING, fAtoms.kitPaste, fWindow, fTime);
        return true;
    }
    fSelection = None;
    if (answer.property != None)
        Deliver(answer);
    return true;
}

void X11Paste::Deliver(const XSelectionEvent& event)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    int result = XGetWindowProperty(fDisplay, fWindow, event.property, 0, kMaxPasteUnits, True,
        AnyPropertyType, &type, &format, &count, &remaining, &data);
    if (result != Success || data == nullptr) {
        if (data != nullptr)
            XFree(data);
        return;
    }
    std::string text;
    if (format == 8 && (type == fAtoms.utf8String || type == fAtoms.text)) {
        text.assign(reinterpret_cast<const char*>(data), count);
    } else if (format == 8 && type == XA_STRING) {
        for (unsigned long i = 0; i < count; i++)
            utf8::Append(&text, data[i]);
    }
    XFree(data);
    if (text.empty())
        return;
    BMessage paste(B_PASTE);
    paste.AddInt64("when", system_time());
    paste.AddString("text", text);
    fHost->PostEvent(paste);
}

} // namespace kit::x11
