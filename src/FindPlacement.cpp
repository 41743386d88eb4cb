#include "FindPlacement.h"

#include <algorithm>
#include <limits>

namespace {

// Between the two windows' frames beside each other: room for the window manager's borders. Above or
// below, room for a title bar too, which is also kept inside the text when the window opens over it.
const float kSideGap = 16;
const float kTitleGap = 32;

BRect At(BPoint leftTop, float width, float height)
{
    return BRect(leftTop.x, leftTop.y, leftTop.x + width, leftTop.y + height);
}

// `place` moved as little as it takes to be on the screen; against the left and top edges where the
// screen is too small for it.
BPoint OntoScreen(BPoint place, BRect screen, float width, float height)
{
    place.x = std::clamp(place.x, screen.left, std::max(screen.left, screen.right - width));
    place.y = std::clamp(place.y, screen.top, std::max(screen.top, screen.bottom - height));
    return place;
}

float Area(BRect rect)
{
    return rect.IsValid() ? (rect.Width() + 1) * (rect.Height() + 1) : 0;
}

// How much of the scroll bars and the newest lines a window at `place` covers.
float CoveredOfWhatMatters(const TLogWindowShape& log, BRect place)
{
    const BRect& frame = log.frame;
    const BRect& text = log.text;
    BRect vertical(text.right + 1, frame.top, frame.right, frame.bottom);
    BRect horizontal(frame.left, text.bottom + 1, text.right, frame.bottom);
    BRect newest(text.left, text.bottom + 1 - log.newestLines, text.right, text.bottom);
    return Area(place & vertical) + Area(place & horizontal) + Area(place & newest);
}

} // namespace

BPoint FindWindowPlace(const TLogWindowShape& log, BRect screen, float width, float height)
{
    const BRect& frame = log.frame;
    BPoint right(frame.right + 1 + kSideGap, frame.top);
    if (!screen.IsValid())
        return right;
    BPoint left(frame.left - kSideGap - 1 - width, frame.top);
    BPoint below(frame.right - width, frame.bottom + 1 + kTitleGap);
    BPoint above(frame.right - width, frame.top - kTitleGap - 1 - height);
    // Each may slide along its side of the log window to be on the screen; the screen must hold it whole.
    right.y = left.y = OntoScreen(right, screen, width, height).y;
    below.x = above.x = OntoScreen(below, screen, width, height).x;
    for (BPoint beside : { right, left, below, above }) {
        if (screen.Contains(At(beside, width, height)))
            return beside;
    }

    const BRect& text = log.text;
    BPoint overText(
        std::min(text.right, screen.right) - kSideGap - width, std::max(text.top, screen.top) + kTitleGap);
    BRect roomAboveNewest = BRect(text.left, text.top, text.right, text.bottom - log.newestLines) & screen;
    if (roomAboveNewest.Contains(At(overText, width, height)))
        return overText;

    BPoint best;
    float leastCovered = std::numeric_limits<float>::infinity();
    for (BPoint place : { overText, right, left, below, above }) {
        place = OntoScreen(place, screen, width, height);
        float covered = CoveredOfWhatMatters(log, At(place, width, height));
        if (covered < leastCovered) {
            best = place;
            leastCovered = covered;
        }
    }
    return best;
}
