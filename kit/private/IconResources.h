#pragma once

// Where an application keeps its icon: one square palette icon (IconUtils.h) per size, each a resource of
// its own type with the id 101. 'ICON' and 'MICN' are the platform's large and mini icons; 'ICN2' and
// 'ICN4' draw the large one again at two and four times its size, for docks, menus and high-resolution
// screens.
//
// Constants only; any thread.

#include <SupportDefs.h>

namespace kit {

struct IconResource {
    uint32 type;
    int32 size;
};

const int32 kApplicationIconId = 101;

// Largest first, the order _NET_WM_ICON lists them in.
inline constexpr IconResource kApplicationIcons[] = {
    { FourCC("ICN4"), 128 },
    { FourCC("ICN2"), 64 },
    { FourCC("ICON"), 32 },
    { FourCC("MICN"), 16 },
};

} // namespace kit
