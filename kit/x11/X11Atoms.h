#pragma once

#include <X11/Xlib.h>

namespace kit::x11 {

// The atoms the backend speaks, interned in one round trip per connection.
struct Atoms {
    Atom wmProtocols;
    Atom wmDeleteWindow;
    Atom netWmPing;
    Atom netWmName;
    Atom netWmIconName;
    Atom netWmPid;
    Atom netWmIcon;
    Atom netWmWindowType;
    Atom netWmWindowTypeNormal;
    Atom netActiveWindow;
    Atom netSupported;
    Atom netSupportingWmCheck;
    Atom utf8String;
    Atom clipboard;
    Atom targets;
    Atom text;
    Atom multiple;
    Atom timestamp;
    Atom incr;
    Atom atomPair;
    Atom netWmWindowTypeUtility;
    Atom netWmState;
    Atom netWmStateSkipTaskbar;
    Atom netWmStateSkipPager;
    Atom netWmWindowTypePopupMenu;
    Atom clipboardManager;
    Atom saveTargets;
    Atom kitSaveTargets; // the targets a clipboard manager is asked to keep
    Atom kitPaste; // where pasted text is delivered to the window
    Atom kitPasteNext; // the same, for a paste asked for while an older one still comes in pieces
    Atom kitTimestamp; // touched to learn the server's time, apart from anything a peer writes

    void Intern(Display* display);
};

} // namespace kit::x11
