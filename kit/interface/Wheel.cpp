#include "Wheel.h"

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
    if ((message.GetInt32("modifiers", 0) & B_SHIFT_KEY) != 0 && dx == 0)
        std::swap(dx, dy);
    return BPoint(dx * kStepsPerNotch, dy * kStepsPerNotch);
}

} // namespace kit
