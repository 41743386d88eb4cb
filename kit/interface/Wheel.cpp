/*
 * Reads both wheel deltas, taking 0 for a missing one, and scales them to steps after the Shift
 * swap.
 */
#include "Wheel.h"

#include "Modifiers.h"

#include <InterfaceDefs.h>
#include <Message.h>

#include <utility>

namespace kit {

namespace {

const float kStepsPerNotch = 3;

} // namespace

BPoint WheelSteps(const BMessage& message)
{
    float dx = message.GetFloat("be:wheel_delta_x", 0);
    float dy = message.GetFloat("be:wheel_delta_y", 0);
    // A wheel already turning sideways keeps its axes under Shift.
    if (HasShift(ModifiersOf(&message)) && dx == 0)
        std::swap(dx, dy);
    return BPoint(dx * kStepsPerNotch, dy * kStepsPerNotch);
}

} // namespace kit
