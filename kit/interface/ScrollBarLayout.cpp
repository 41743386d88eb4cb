/*
 * Turns a scroll bar's bounds and value range into rectangles for its arrows, trough and thumb,
 * and turns a thumb position back into a value. Both ways reduce the bar to a Span along its
 * length and work in one dimension, so one set of formulas serves both orientations.
 * ScrollBarValueAt expects parts that LayoutScrollBar made for the same direction and range.
 */
#include <ScrollBar.h>

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

// Coordinates along the bar: x for a horizontal bar, y for a vertical one.
struct Span {
    float start;
    float end; // inclusive
    float Length() const { return end - start + 1; }
};

BRect Across(BRect bounds, orientation direction, Span span)
{
    if (direction == B_VERTICAL)
        return BRect(bounds.left, span.start, bounds.right, span.end);
    return BRect(span.start, bounds.top, span.end, bounds.bottom);
}

Span Along(BRect bounds, orientation direction)
{
    if (direction == B_VERTICAL)
        return Span { bounds.top, bounds.bottom };
    return Span { bounds.left, bounds.right };
}

} // namespace

// Each arrow is a square as thick as the bar; a bar too short for two squares splits its length between
// the arrows and has no trough.
ScrollBarParts LayoutScrollBar(
    BRect bounds, orientation direction, double min, double max, double value, float proportion)
{
    ScrollBarParts parts;
    Span along = Along(bounds, direction);
    float thickness = (direction == B_VERTICAL ? bounds.Width() : bounds.Height()) + 1;
    // A bar 20 long and 15 thick gets two arrows of 10 and a trough from 10 to 9, which has length
    // 0 because ends are inclusive.
    float arrow = std::min(thickness, std::floor(along.Length() / 2));
    parts.decrement = Across(bounds, direction, Span { along.start, along.start + arrow - 1 });
    parts.increment = Across(bounds, direction, Span { along.end - arrow + 1, along.end });
    Span trough { along.start + arrow, along.end - arrow };
    parts.trough = Across(bounds, direction, trough);
    // Returning here leaves the thumb unset and keeps the clamp of its length valid, as the upper
    // bound must not be under the lower one.
    if (trough.Length() < kMinThumbLength)
        return parts;

    double range = max - min;
    float share = range > 0 ? std::clamp(proportion, 0.0f, 1.0f) : 1.0f;
    float length = std::clamp(std::round(trough.Length() * share), kMinThumbLength, trough.Length());
    float fraction = range > 0 ? float(std::clamp((value - min) / range, 0.0, 1.0)) : 0.0f;
    // With a trough of 70 from 15, a thumb of 35 and a fraction of 0.5, the 35 pixels of travel
    // put the start at 15 + 18 = 33.
    float start = trough.start + std::round((trough.Length() - length) * fraction);
    parts.thumb = Across(bounds, direction, Span { start, start + length - 1 });
    return parts;
}

double ScrollBarValueAt(
    const ScrollBarParts& parts, orientation direction, double min, double max, float thumbStart)
{
    if (!parts.thumb.IsValid() || max <= min)
        return min;
    Span trough = Along(parts.trough, direction);
    Span thumb = Along(parts.thumb, direction);
    float travel = trough.Length() - thumb.Length();
    if (travel <= 0)
        return min;
    double fraction = std::clamp(double(thumbStart - trough.start) / travel, 0.0, 1.0);
    // Returns max itself at the far end, because min + (max - min) can miss it through rounding.
    return fraction == 1 ? max : min + fraction * (max - min);
}

} // namespace kit
