#include "FindPlacement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Between the two windows' frames beside each other: room for the window manager's borders. Above or
// below, room for a title bar too, which is also kept inside the text when the window opens over it.
const float kSideGap = 16;
const float kTitleGap = 32;
// A window manager's border, at most, on the sides and the bottom of a window.
const float kBorder = 6;
// Each further Matches window this much further right and down, for so many windows, then round again.
const float kCascade = 24;
const int32 kCascades = 8;
// Room above or below the log this tall takes a Matches window, shorter than the log: a few lines and its
// status line.
const float kLeastMatchesHeight = 100;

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

BRect FramedWindowCovers(BRect frame)
{
    return BRect(frame.left - kBorder, frame.top - kTitleGap, frame.right + kBorder, frame.bottom + kBorder);
}

BRect MatchesWindowFrame(BRect log, BRect screen, int32 index)
{
    const float step = kCascade * float(index % kCascades);
    BRect below = log.OffsetByCopy(step, log.Height() + 1 + kTitleGap + step);
    if (!screen.IsValid() || below.bottom <= screen.bottom)
        return below;
    BRect above = log.OffsetByCopy(step, -(log.Height() + 1 + kTitleGap) + step);
    if (above.top >= screen.top + kTitleGap)
        return above;
    const float roomBelow = screen.bottom - below.top;
    const float roomAbove = above.bottom - screen.top - kTitleGap;
    if (std::max(roomBelow, roomAbove) >= std::min(log.Height() / 3, kLeastMatchesHeight)) {
        if (roomBelow >= roomAbove)
            return BRect(below.left, below.top, below.right, screen.bottom);
        return BRect(above.left, screen.top + kTitleGap, above.right, above.bottom);
    }
    BRect right = log.OffsetByCopy(log.Width() + 1 + kSideGap + step, step);
    const float roomRight = screen.right - right.left;
    if (right.bottom <= screen.bottom && roomRight >= log.Width() / 2)
        return BRect(right.left, right.top, std::min(right.right, screen.right), right.bottom);
    // Over the log's older lines, its newest left in view.
    return BRect(
        log.left + step, log.top + step, log.right + step, log.top + std::floor(log.Height() / 2) + step);
}
