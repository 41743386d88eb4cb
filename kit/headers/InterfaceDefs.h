#pragma once

#include <SupportDefs.h>

enum orientation { B_HORIZONTAL = 0, B_VERTICAL = 1 };

// Resizing modes. Four nibbles, from the most significant: what the view's left, top, right and bottom edge
// keep their distance to: 1 the parent's left edge, 2 its top, 3 its right, 4 its bottom, 5 its centre
// (horizontal or vertical by position). 0 in every nibble means left and top.
enum : uint32 {
    B_FOLLOW_NONE = 0,
    B_FOLLOW_LEFT = 0x1010,
    B_FOLLOW_RIGHT = 0x3030,
    B_FOLLOW_LEFT_RIGHT = 0x1030,
    B_FOLLOW_H_CENTER = 0x5050,
    B_FOLLOW_TOP = 0x0202,
    B_FOLLOW_BOTTOM = 0x0404,
    B_FOLLOW_TOP_BOTTOM = 0x0204,
    B_FOLLOW_V_CENTER = 0x0505,
    B_FOLLOW_ALL_SIDES = 0x1234,
    B_FOLLOW_ALL = B_FOLLOW_ALL_SIDES,
};

// View flags.
enum : uint32 {
    B_FULL_UPDATE_ON_RESIZE = 0x80000000u,
    B_WILL_DRAW = 0x20000000u,
    B_PULSE_NEEDED = 0x10000000u,
    B_NAVIGABLE = 0x02000000u,
    B_FRAME_EVENTS = 0x01000000u,
};

// Mouse buttons ("buttons").
enum : int32 {
    B_PRIMARY_MOUSE_BUTTON = 1,
    B_SECONDARY_MOUSE_BUTTON = 2,
    B_TERTIARY_MOUSE_BUTTON = 4,
};

// Modifier keys ("modifiers").
enum : int32 {
    B_SHIFT_KEY = 0x1,
    B_COMMAND_KEY = 0x2, // Ctrl on this platform
    B_CONTROL_KEY = 0x4,
    B_OPTION_KEY = 0x40,
};

// Single-byte codes in the "bytes" of B_KEY_DOWN for keys that type no character.
enum : char {
    B_BACKSPACE = 0x08,
    B_TAB = 0x09,
    B_ENTER = 0x0A,
    B_ESCAPE = 0x1B,
    B_LEFT_ARROW = 0x1C,
    B_RIGHT_ARROW = 0x1D,
    B_UP_ARROW = 0x1E,
    B_DOWN_ARROW = 0x1F,
    B_HOME = 0x01,
    B_END = 0x04,
    B_INSERT = 0x05,
    B_FUNCTION_KEY = 0x10, // which one is in "key": B_F1_KEY ...
    B_PAGE_UP = 0x0B,
    B_PAGE_DOWN = 0x0C,
    B_DELETE = 0x7F,
};

// The "key" of a B_FUNCTION_KEY press: the function keys, and the menu key (the one that opens a context
// menu, beside the right Ctrl on most keyboards).
enum : int32 {
    B_F1_KEY = 1,
    B_F2_KEY,
    B_F3_KEY,
    B_F4_KEY,
    B_F5_KEY,
    B_F6_KEY,
    B_F7_KEY,
    B_F8_KEY,
    B_F9_KEY,
    B_F10_KEY,
    B_F11_KEY,
    B_F12_KEY,
    B_MENU_KEY = 0x40,
};

// Transit codes of MouseMoved.
enum : uint32 { B_ENTERED_VIEW = 0, B_INSIDE_VIEW = 1, B_EXITED_VIEW = 2, B_OUTSIDE_VIEW = 3 };

// Mouse event masks for SetMouseEventMask.
enum : uint32 { B_POINTER_EVENTS = 0x1 };

struct rgb_color {
    uint8 red;
    uint8 green;
    uint8 blue;
    uint8 alpha;
    constexpr bool operator==(const rgb_color&) const = default;
};

constexpr rgb_color make_color(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255)
{
    return rgb_color { red, green, blue, alpha };
}

// Heights of the kit's one font, the fixed-width font text is drawn in.
// In the view's coordinates, like every size the interface kit gives: logical units of a 96th of an inch,
// which the display scales to its own resolution.
struct font_height {
    float ascent;
    float descent;
    float leading;
};

namespace kit {
// The size of the kit's font, in points, in a view that sets none (BView::SetFontSize).
inline constexpr float kDefaultFontSize = 9;
} // namespace kit

const uint32 B_CURRENT_WORKSPACE = 0;
const uint32 B_ALL_WORKSPACES = 0xFFFFFFFFu;
