#pragma once

// How far a turn of the wheel scrolls, for every view that scrolls by it: a notch is three small steps (lines
// or columns), as desktop toolkits do, and Shift turns a vertical wheel sideways.

#include <Point.h>

class BMessage;

namespace kit {

// The small steps a B_MOUSE_WHEEL_CHANGED message asks for along each axis (positive: right, down).
BPoint WheelSteps(const BMessage& message);

} // namespace kit
