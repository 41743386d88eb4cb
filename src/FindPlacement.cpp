#include "FindPlacement.h"

#include <Window.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A window manager's frame where it does not say: a border round the window and a title bar above it.
const float kBorder = 6;
const float kTitle = 32;
// Between two windows' frames, so that they read as apart; and from a window over the log's text to the
// text's edges.
const float kGap = 4;
const float kInset = 8;
// A Matches window is never narrower or lower than this, nor than the log window.
const float kLeastMatchesWidth = 280;
const float kLeastMatchesHeight = 100;
// Each further fallback window this much further right and down, for so many windows, then round again.
const float kCascade = 24;
const int32 kCascades = 8;

BRect At(BPoint leftTop, float width, float height)
{
    return BRect(leftTop.x, leftTop.y, leftTop.x + width, leftTop.y + height);
}

BRect Framed(BRect content, const kit::FrameExtents& frame)
{
    return BRect(content.left - frame.left, content.top - frame.top, content.right + frame.right,
        content.bottom + frame.bottom);
}

BRect Unframed(BRect outer, const kit::FrameExtents& frame)
{
    return BRect(outer.left + frame.left, outer.top + frame.top, outer.right - frame.right,
        outer.bottom - frame.bottom);
}

std::vector<BRect> AllFramed(const std::vector<BRect>& contents, const kit::FrameExtents& frame)
{
    std::vector<BRect> framed;
    for (BRect content : contents) {
        if (content.IsValid())
            framed.push_back(Framed(content, frame));
    }
    return framed;
}

// `place` moved as little as it takes to be in `area`; against its left and top edges where it is too
// small.
BPoint Onto(BPoint place, BRect area, float width, float height)
{
    place.x = std::clamp(place.x, area.left, std::max(area.left, area.right - width));
    place.y = std::clamp(place.y, area.top, std::max(area.top, area.bottom - height));
    return place;
}

float Area(BRect rect)
{
    return rect.IsValid() ? (rect.Width() + 1) * (rect.Height() + 1) : 0;
}

bool MeetsAny(BRect rect, const std::vector<BRect>& others)
{
    return std::any_of(others.begin(), others.end(), [&](BRect other) { return rect.Intersects(other); });
}

// How much of the log's scroll bars and newest lines a window at `place` covers, and of the other windows,
// which count for more: a window hidden whole is worse than a scroll bar half hidden.
float Covered(const TLogWindowShape& log, BRect place, const std::vector<BRect>& others)
{
    const BRect& frame = log.frame;
    const BRect& text = log.text;
    BRect vertical(text.right + 1, frame.top, frame.right, frame.bottom);
    BRect horizontal(frame.left, text.bottom + 1, text.right, frame.bottom);
    BRect newest(text.left, text.bottom + 1 - log.newestLines, text.right, text.bottom);
    float covered = Area(place & vertical) + Area(place & horizontal) + Area(place & newest);
    for (BRect other : others)
        covered += 2 * Area(place & other);
    return covered;
}

// Places along one side of the log window for a window of `width` by `height` (outer sizes): level with
// the log's edge `level`, or just past one of the other windows, each slid onto the area.
std::vector<BPoint> AlongSide(
    BPoint level, bool vertical, float width, float height, const std::vector<BRect>& others, BRect area)
{
    std::vector<BPoint> places { level };
    for (BRect other : others) {
        BPoint past = level;
        BPoint before = level;
        if (vertical) {
            past.y = other.bottom + 1 + kGap;
            before.y = other.top - kGap - height - 1;
        } else {
            past.x = other.right + 1 + kGap;
            before.x = other.left - kGap - width - 1;
        }
        places.push_back(past);
        places.push_back(before);
    }
    for (BPoint& place : places) {
        BPoint onto = Onto(place, area, width, height);
        (vertical ? place.y : place.x) = vertical ? onto.y : onto.x;
    }
    return places;
}

} // namespace

kit::FrameExtents EstimatedFrameExtents()
{
    return kit::FrameExtents { kBorder, kTitle, kBorder, kBorder };
}

// A window not shown yet has no frame to ask about: the others will be framed as the log window is.
TPlacementScreen PlacementScreen(const BWindow* log)
{
    TPlacementScreen placement;
    BScreen screen(log);
    if (!screen.IsValid())
        return placement;
    // A unit short on the right and at the bottom: at a resolution that is not a whole multiple of 96 a
    // window's last logical row can round onto the pixel past the screen's edge.
    placement.area = screen.WorkArea();
    placement.area.right -= 1;
    placement.area.bottom -= 1;
    if (!screen.GetFrameExtents(&placement.frame))
        placement.frame = EstimatedFrameExtents();
    return placement;
}

BPoint FindWindowPlace(const TLogWindowShape& log, const TPlacementScreen& screen, float width, float height,
    const std::vector<BRect>& others)
{
    const kit::FrameExtents& extents = screen.frame;
    const BRect outerLog = Framed(log.frame, extents);
    const float outerWidth = width + extents.left + extents.right;
    const float outerHeight = height + extents.top + extents.bottom;
    auto content = [&](BPoint outer) { return BPoint(outer.x + extents.left, outer.y + extents.top); };
    BPoint right(outerLog.right + 1 + kGap, outerLog.top);
    if (!screen.area.IsValid())
        return content(right);
    const BRect& area = screen.area;
    const std::vector<BRect> framed = AllFramed(others, extents);
    BPoint left(outerLog.left - kGap - 1 - outerWidth, outerLog.top);
    BPoint below(outerLog.right - outerWidth, outerLog.bottom + 1 + kGap);
    BPoint above(outerLog.right - outerWidth, outerLog.top - kGap - 1 - outerHeight);

    std::vector<BPoint> besides;
    for (BPoint side : { right, left })
        for (BPoint place : AlongSide(side, true, outerWidth, outerHeight, framed, area))
            besides.push_back(place);
    for (BPoint side : { below, above })
        for (BPoint place : AlongSide(side, false, outerWidth, outerHeight, framed, area))
            besides.push_back(place);
    for (BPoint place : besides) {
        BRect rect = At(place, outerWidth, outerHeight);
        if (area.Contains(rect) && !MeetsAny(rect, framed) && !rect.Intersects(outerLog))
            return content(place);
    }

    const BRect& text = log.text;
    BPoint overText(
        std::min(text.right, area.right) - kInset - outerWidth, std::max(text.top, area.top) + kInset);
    BRect roomAboveNewest = BRect(text.left, text.top, text.right, text.bottom - log.newestLines) & area;
    BRect overTextRect = At(overText, outerWidth, outerHeight);
    if (roomAboveNewest.Contains(overTextRect) && !MeetsAny(overTextRect, framed))
        return content(overText);

    BPoint best;
    float leastCovered = std::numeric_limits<float>::infinity();
    besides.insert(besides.begin(), overText);
    for (BPoint place : besides) {
        place = Onto(place, area, outerWidth, outerHeight);
        float covered = Covered(log, Unframed(At(place, outerWidth, outerHeight), extents), framed);
        if (covered < leastCovered) {
            best = place;
            leastCovered = covered;
        }
    }
    return content(best);
}

BRect FramedWindowCovers(BRect frame)
{
    return Framed(frame, EstimatedFrameExtents());
}

namespace {

enum class Side { Below, Above, Right, Left };

struct Size {
    float width;
    float height;
};

// The largest part of `room` that meets none of `others`, cut away one by one.
BRect FreePart(BRect room, const std::vector<BRect>& others)
{
    for (BRect other : others) {
        if (!room.Intersects(other))
            continue;
        const BRect parts[] = {
            BRect(room.left, room.top, other.left - 1 - kGap, room.bottom),
            BRect(other.right + 1 + kGap, room.top, room.right, room.bottom),
            BRect(room.left, room.top, room.right, other.top - 1 - kGap),
            BRect(room.left, other.bottom + 1 + kGap, room.right, room.bottom),
        };
        BRect largest;
        for (BRect part : parts) {
            if (part.IsValid() && Area(part) > Area(largest))
                largest = part;
        }
        room = largest;
        if (!room.IsValid())
            break;
    }
    return room;
}

struct Tiling {
    Side side = Side::Below;
    BRect room;
    int32 columns = 0;
    int32 rows = 0;
    float pitchX = 0; // a tile and the gap after it, outer
    float pitchY = 0;
    float score = -1; // the share of the log window's size each tile gets
};

// The grid of `count` tiles that gives each the largest share of `most`, none smaller than `least`; fewer
// columns where two are as good, so that long lines stay readable.
Tiling BestGrid(Side side, BRect room, int32 count, Size most, Size least)
{
    Tiling best;
    if (!room.IsValid())
        return best;
    for (int32 columns = 1; columns <= count; columns++) {
        int32 rows = (count + columns - 1) / columns;
        float pitchX = std::min(most.width + kGap, std::floor((room.Width() + 1 + kGap) / float(columns)));
        float pitchY = std::min(most.height + kGap, std::floor((room.Height() + 1 + kGap) / float(rows)));
        if (pitchX - kGap < least.width || pitchY - kGap < least.height)
            continue;
        float score = ((pitchX - kGap) / most.width) * ((pitchY - kGap) / most.height);
        if (score > best.score + 1e-4f)
            best = Tiling { side, room, columns, rows, pitchX, pitchY, score };
    }
    return best;
}

// The rooms beside the log window's frame, in the order they are preferred where they do as well.
std::vector<std::pair<Side, BRect>> Rooms(BRect outerLog, BRect area)
{
    return {
        { Side::Below, BRect(area.left, outerLog.bottom + 1 + kGap, area.right, area.bottom) },
        { Side::Above, BRect(area.left, area.top, area.right, outerLog.top - 1 - kGap) },
        { Side::Right, BRect(outerLog.right + 1 + kGap, area.top, area.right, area.bottom) },
        { Side::Left, BRect(area.left, area.top, outerLog.left - 1 - kGap, area.bottom) },
    };
}

// The grid lies against the log window, level with its left edge (below, above) or its top (beside) where
// the room allows; tile 0 nearest the log, then along the log, then away from it.
std::vector<BRect> Tiles(const Tiling& tiling, BRect outerLog, int32 count)
{
    const BRect& room = tiling.room;
    const float gridWidth = tiling.pitchX * float(tiling.columns) - kGap;
    const float gridHeight = tiling.pitchY * float(tiling.rows) - kGap;
    const bool stacked = tiling.side == Side::Below || tiling.side == Side::Above;
    float left = stacked
        ? std::clamp(outerLog.left, room.left, std::max(room.left, room.right + 1 - gridWidth))
        : (tiling.side == Side::Right ? room.left : room.right + 1 - gridWidth);
    float top = !stacked
        ? std::clamp(outerLog.top, room.top, std::max(room.top, room.bottom + 1 - gridHeight))
        : (tiling.side == Side::Below ? room.top : room.bottom + 1 - gridHeight);
    std::vector<BRect> tiles;
    for (int32 i = 0; i < count; i++) {
        int32 along = stacked ? i % tiling.columns : i % tiling.rows;
        int32 away = stacked ? i / tiling.columns : i / tiling.rows;
        int32 column = stacked ? along : away;
        int32 row = stacked ? away : along;
        if (tiling.side == Side::Above)
            row = tiling.rows - 1 - row;
        if (tiling.side == Side::Left)
            column = tiling.columns - 1 - column;
        float x = left + float(column) * tiling.pitchX;
        float y = top + float(row) * tiling.pitchY;
        tiles.push_back(BRect(x, y, x + tiling.pitchX - kGap - 1, y + tiling.pitchY - kGap - 1));
    }
    return tiles;
}

} // namespace

std::vector<BRect> MatchesWindowFrames(
    BRect log, const TPlacementScreen& screen, int32 count, const std::vector<BRect>& others)
{
    std::vector<BRect> frames;
    if (count <= 0 || !screen.area.IsValid() || !log.IsValid())
        return frames;
    const kit::FrameExtents& extents = screen.frame;
    const BRect outerLog = Framed(log, extents);
    const std::vector<BRect> framed = AllFramed(others, extents);
    const float frameWidth = extents.left + extents.right;
    const float frameHeight = extents.top + extents.bottom;
    Size most(log.Width() + 1 + frameWidth, log.Height() + 1 + frameHeight);
    Size least(std::min(log.Width() + 1, kLeastMatchesWidth) + frameWidth,
        std::min(log.Height() + 1, kLeastMatchesHeight) + frameHeight);
    Tiling best;
    for (const auto& [side, room] : Rooms(outerLog, screen.area)) {
        Tiling tiling = BestGrid(side, FreePart(room & screen.area, framed), count, most, least);
        if (tiling.score > best.score + 1e-4f)
            best = tiling;
    }
    if (best.score < 0)
        return frames;
    for (BRect tile : Tiles(best, outerLog, count))
        frames.push_back(Unframed(tile, extents));
    return frames;
}

BRect MatchesWindowFallback(BRect log, const TPlacementScreen& screen, int32 index)
{
    const float step = kCascade * float(index % kCascades);
    if (!screen.area.IsValid())
        return log.OffsetByCopy(step, log.Height() + 1 + kTitle + step);
    BRect frame(
        log.left + step, log.top + step, log.right + step, log.top + std::floor(log.Height() / 2) + step);
    const kit::FrameExtents& extents = screen.frame;
    BRect outer = Framed(frame, extents);
    BPoint onto = Onto(outer.LeftTop(), screen.area, outer.Width(), outer.Height());
    return frame.OffsetByCopy(onto.x - outer.left, onto.y - outer.top);
}
