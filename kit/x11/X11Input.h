#pragma once

// X input events as the kit's input messages (fields as in AppDefs.h), positions in logical units.

#include "X11Scale.h"

#include <Message.h>

#include <X11/Xlib.h>

namespace kit::x11 {

class X11InputMethod;

int32 Modifiers(unsigned int state);
int32 Buttons(unsigned int state);
// The kit's button bit for an X button number (1 left, 2 middle, 3 right), 0 for the wheel's.
int32 ButtonBit(unsigned int button);

// B_KEY_DOWN for a key press, its "key" the kit's code of the key (AppDefs.h); false for keys that type
// nothing and move nothing (Shift alone, ...). The text comes through the input method when there is one and
// Ctrl is not held.
bool KeyMessage(XKeyEvent* event, X11InputMethod* method, BMessage* message);
// B_MOUSE_DOWN / B_MOUSE_UP, or B_MOUSE_WHEEL_CHANGED for the wheel's buttons 4 to 7 (4 and 5 vertical, 6
// and 7 sideways; what Shift does to the wheel is the view's to decide); false for a wheel button's release.
bool ButtonMessage(const XButtonEvent& event, const Scale& scale, BMessage* message);
BMessage MotionMessage(const XMotionEvent& event, const Scale& scale);

} // namespace kit::x11
