#include "X11InputMethod.h"

#include <X11/Xlocale.h>
#include <X11/Xutil.h>

#include <clocale>
#include <mutex>

namespace kit::x11 {

namespace {

// Xlib picks the input method by the character type locale and XMODIFIERS. The person's locale is asked
// for once; when Xlib cannot work in it, a UTF-8 one that every glibc has. Only LC_CTYPE changes: nothing
// the program prints or parses depends on it.
void ChooseLocale()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (setlocale(LC_CTYPE, "") == nullptr || !XSupportsLocale())
            setlocale(LC_CTYPE, "C.UTF-8");
        XSetLocaleModifiers("");
    });
}

// Windows are made on their own threads. The modifiers are the process's, read by XOpenIM: one window at a
// time opens its method, so that none opens it while another changes them.
XIM OpenMethod(Display* display)
{
    static std::mutex opening;
    std::lock_guard guard(opening);
    ChooseLocale();
    XIM method = XOpenIM(display, nullptr, nullptr, nullptr);
    if (method == nullptr) {
        // A server named in XMODIFIERS that is not running: the built-in method still composes.
        XSetLocaleModifiers("@im=none");
        method = XOpenIM(display, nullptr, nullptr, nullptr);
    }
    return method;
}

} // namespace

X11InputMethod::X11InputMethod(Display* display, Window window)
{
    fMethod = OpenMethod(display);
    if (fMethod == nullptr)
        return;
    fContext = XCreateIC(fMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, window,
        XNFocusWindow, window, nullptr);
    if (fContext == nullptr)
        return;
    unsigned long mask = 0;
    if (XGetICValues(fContext, XNFilterEvents, &mask, nullptr) == nullptr)
        fEventMask = long(mask);
}

X11InputMethod::~X11InputMethod()
{
    if (fContext != nullptr)
        XDestroyIC(fContext);
    if (fMethod != nullptr)
        XCloseIM(fMethod);
}

bool X11InputMethod::Filter(XEvent& event)
{
    return fContext != nullptr && XFilterEvent(&event, None);
}

void X11InputMethod::FocusChanged(bool focused)
{
    if (fContext == nullptr)
        return;
    if (focused)
        XSetICFocus(fContext);
    else
        XUnsetICFocus(fContext);
}

bool X11InputMethod::LookUp(XKeyEvent* event, std::string* text, KeySym* key)
{
    if (fContext == nullptr)
        return false;
    char buffer[64];
    Status status = 0;
    int length = Xutf8LookupString(fContext, event, buffer, sizeof buffer, key, &status);
    std::string big;
    if (status == XBufferOverflow) {
        big.resize(size_t(length));
        length = Xutf8LookupString(fContext, event, big.data(), length, key, &status);
    }
    if (status != XLookupKeySym && status != XLookupBoth)
        *key = NoSymbol;
    text->clear();
    if (status == XLookupChars || status == XLookupBoth)
        text->assign(big.empty() ? buffer : big.data(), size_t(length));
    return true;
}

} // namespace kit::x11
