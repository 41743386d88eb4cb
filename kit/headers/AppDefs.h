#pragma once

#include <SupportDefs.h>

// Message codes the kits send and understand.
enum : uint32 {
    B_QUIT_REQUESTED = FourCC("_QRQ"),
    B_MOUSE_DOWN = FourCC("_MDN"),
    B_MOUSE_UP = FourCC("_MUP"),
    B_MOUSE_MOVED = FourCC("_MMV"),
    B_MOUSE_WHEEL_CHANGED = FourCC("_MWC"),
    B_KEY_DOWN = FourCC("_KYD"),
    B_WINDOW_RESIZED = FourCC("_WRS"),
    B_WINDOW_ACTIVATED = FourCC("_WAC"),
    B_COPY = FourCC("COPY"),
    B_CUT = FourCC("CCUT"),
    B_PASTE = FourCC("PSTE"),
    B_SELECT_ALL = FourCC("SALL"),
    B_PULSE = FourCC("_PUL"),
};

// Message fields of the input messages above:
//   "when"      int64   system_time() of the event
//   "where"     BPoint  in the view's own coordinates (the window's when posted to a window)
//   "buttons"   int32   B_PRIMARY_MOUSE_BUTTON | ...
//   "modifiers" int32   B_SHIFT_KEY | B_CONTROL_KEY | ...
//   "clicks"    int32   1 for a single click, 2 for a double click, ...
//   "be:wheel_delta_x", "be:wheel_delta_y"  float, in steps (positive: right / down)
//   "bytes"     string  the UTF-8 of a key, or a B_*_ARROW style control code
//   "key"       int32   which key, whatever the display: for a key that types a character, that character's
//                       code point as typed without Ctrl (Ctrl+A is 'a' beside B_CONTROL_KEY, Shift+Ctrl+A
//                       'A'); for a key that types none, its code in "bytes" (B_HOME, B_LEFT_ARROW, ...,
//                       B_INSERT), which a keypad key with NumLock off shares with its twin; for
//                       B_FUNCTION_KEY, which one (B_F1_KEY ..., B_MENU_KEY)
//   "width", "height"   float, the new content size (B_WINDOW_RESIZED)
//   "text"      string  what a paste brings (B_PASTE, to the view that asked for it)
//   "be:value"  int32   a control's value when it invokes its message
//   "when" is also in every message a control sends
