/*
 * Blends mark colours from the trough's colour toward the full mark colour, and strokes a tick
 * into a box.
 */
#include <Look.h>

#include <View.h>

#include <algorithm>
#include <cmath>

namespace {

const float kLightestMark = 0.35f;

uint8 Between(uint8 from, uint8 to, float share)
{
    return uint8(std::lround(float(from) + (float(to) - float(from)) * share));
}

} // namespace

rgb_color kit::look::MarkColor(float strength)
{
    // Even the weakest mark stays visible: strength 0 gives a share of 0.35, 0.5 gives 0.675 and 1
    // the full mark colour.
    float share = kLightestMark + (1 - kLightestMark) * std::clamp(strength, 0.0f, 1.0f);
    return make_color(Between(kTrough.red, kMark.red, share), Between(kTrough.green, kMark.green, share),
        Between(kTrough.blue, kMark.blue, share));
}

void kit::look::DrawTick(BView* view, BRect box, rgb_color color)
{
    view->SetHighColor(color);
    BPoint low(box.left + box.Width() * 0.4f, box.bottom);
    // The second pass lies one unit higher, which thickens the tick.
    for (float thick = 0; thick < 2; thick++) {
        view->StrokeLine(BPoint(box.left, box.top + box.Height() * 0.55f - thick), low - BPoint(0, thick));
        view->StrokeLine(low - BPoint(0, thick), BPoint(box.right, box.top - thick + 1));
    }
}
