#pragma once

// Input messages as the display posts them to a window, for tests that stand in for a person: the same
// fields the X11 backend fills from its events (kit/x11/X11Input.cpp). Every one carries "when" and
// "modifiers"; a key its "bytes" and "key", a button or the pointer its "where" (in window coordinates)
// and "buttons", a wheel its two deltas. Tests take them in with `using namespace kit::test::input`.
//
// The display leaves "clicks" out and the window counts presses itself, from "when" and "where". A test
// that wants a press to be a double click whatever came before gives the count instead (Press::clicks), as
// a display that counts for itself would.

#include <InterfaceDefs.h>
#include <Message.h>
#include <Point.h>
#include <SupportDefs.h>

#include <string>

namespace kit::test::input {

// A key that types `bytes`. Its "key" is the first character, as the display gives it for a letter with
// Ctrl held too ("a" beside B_CONTROL_KEY), or the code of a key that types none (B_HOME, B_ENTER, ...).
BMessage KeyDown(const std::string& bytes, int32 modifiers = 0);
BMessage KeyDown(char code, int32 modifiers = 0);
// With a "key" of its own: a function key (B_FUNCTION_KEY, B_F3_KEY), or bytes no display sends for it.
BMessage KeyDown(const std::string& bytes, int32 modifiers, int32 key);
BMessage FunctionKeyDown(int32 key, int32 modifiers = 0);

struct Press {
    int32 buttons = B_PRIMARY_MOUSE_BUTTON;
    int32 modifiers = 0;
    int32 clicks = 0; // 0: left out, for the window to count
    bigtime_t when = 0; // 0: now
};

BMessage MouseDown(BPoint where, const Press& press = {});
// `buttons` are those still held once this one is up.
BMessage MouseUp(BPoint where, int32 buttons = 0, bigtime_t when = 0);
BMessage MouseMoved(BPoint where, int32 buttons = 0, int32 modifiers = 0);
// In steps of the wheel: positive is right and down.
BMessage WheelChanged(BPoint where, float dx, float dy, int32 modifiers = 0);

} // namespace kit::test::input
