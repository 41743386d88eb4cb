#pragma once

// The kit's one 8-bit palette and icons drawn in it.
//
// An icon is square, one palette index per pixel, rows from the top. The palette:
//   0x00-0xD7  a 6 × 6 × 6 colour cube: index 36 r + 6 g + b, each of r, g, b 0-5 standing for 51 × level
//   0xD8-0xFE  39 greys, evenly spaced from dark (3) to light (252), none of them one of the cube's greys
//   0xFF       transparent
//
// Pure functions; any thread.

#include <InterfaceDefs.h>
#include <SupportDefs.h>

#include <vector>

const uint8 B_TRANSPARENT_INDEX = 0xFF;

// The colour of a palette index; alpha is 255, or 0 for B_TRANSPARENT_INDEX.
rgb_color PaletteColor(uint8 index);

// The icon as _NET_WM_ICON wants it: width, height, then size × size pixels as 0xAARRGGBB, rows from the top.
std::vector<uint32> IconToARGB(const uint8* indices, int32 size);
