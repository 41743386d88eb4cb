/*
 * Stores a rectangle as four edges and works out size and validity from them at each call, so an
 * edge can be written directly. The offset and inset methods change the rect in place, while their
 * Copy forms change and return a copy. Crossed edges are kept as they are; IsValid detects them.
 */
#pragma once

// BRect: left, top, right and bottom as floats, edges inclusive. A rect from 0 to 330 covers 331 pixels, and
// Width() is right - left (330). A rect whose right is less than its left (or bottom less than top) is
// invalid: it covers nothing.

#include <Point.h>

#include <algorithm>

class BRect {
public:
    float left = 0;
    float top = 0;
    // Right and bottom start below left and top, so a default rect is invalid; 0 would make it
    // cover one pixel.
    float right = -1;
    float bottom = -1;

    constexpr BRect() = default;
    constexpr BRect(float left, float top, float right, float bottom)
        : left(left)
        , top(top)
        , right(right)
        , bottom(bottom)
    {
    }
    constexpr BRect(BPoint leftTop, BPoint rightBottom)
        : left(leftTop.x)
        , top(leftTop.y)
        , right(rightBottom.x)
        , bottom(rightBottom.y)
    {
    }

    constexpr float Width() const { return right - left; }
    constexpr float Height() const { return bottom - top; }
    // Whole pixels covered, edges inclusive.
    constexpr int32_t IntegerWidth() const { return int32_t(right - left); }
    constexpr int32_t IntegerHeight() const { return int32_t(bottom - top); }
    constexpr bool IsValid() const { return left <= right && top <= bottom; }
    constexpr BPoint LeftTop() const { return BPoint(left, top); }
    constexpr BPoint RightBottom() const { return BPoint(right, bottom); }

    // Both edges of an axis shift by the same distance, which keeps the size: 10 to 40 sent to 0
    // becomes 0 to 30.
    constexpr void OffsetTo(BPoint point) { OffsetBy(point.x - left, point.y - top); }
    constexpr void OffsetTo(float x, float y) { OffsetTo(BPoint(x, y)); }
    constexpr void OffsetBy(BPoint delta) { OffsetBy(delta.x, delta.y); }
    constexpr void OffsetBy(float dx, float dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    constexpr BRect OffsetToCopy(BPoint point) const
    {
        BRect copy = *this;
        copy.OffsetTo(point);
        return copy;
    }
    constexpr BRect OffsetByCopy(float dx, float dy) const
    {
        BRect copy = *this;
        copy.OffsetBy(dx, dy);
        return copy;
    }
    constexpr BRect OffsetByCopy(BPoint delta) const { return OffsetByCopy(delta.x, delta.y); }
    // Opposite edges both move, so the width shrinks by twice dx; a negative dx grows it.
    // Insetting 0 to 10 by 6 gives 6 to 4, which is invalid.
    constexpr void InsetBy(float dx, float dy)
    {
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
    }
    constexpr BRect InsetByCopy(float dx, float dy) const
    {
        BRect copy = *this;
        copy.InsetBy(dx, dy);
        return copy;
    }

    constexpr bool Contains(BPoint p) const
    {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }
    constexpr bool Contains(const BRect& r) const
    {
        return r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
    }
    constexpr bool Intersects(const BRect& r) const
    {
        // Touching edges count as meeting: 0 to 10 and 10 to 20 share 10.
        return IsValid() && r.IsValid() && r.left <= right && r.right >= left && r.top <= bottom
            && r.bottom >= top;
    }
    // Intersection; invalid when the two don't meet.
    constexpr BRect operator&(const BRect& r) const
    {
        // Disjoint spans come out crossed: 0 to 10 and 20 to 30 give 20 to 10.
        return BRect(std::max(left, r.left), std::max(top, r.top), std::min(right, r.right),
            std::min(bottom, r.bottom));
    }
    // Smallest rect covering both; an invalid operand adds nothing.
    constexpr BRect operator|(const BRect& r) const
    {
        // Without this test a default rect joined with 50 to 60 would give 0 to 60; with it, a
        // union can be gathered starting from BRect().
        if (!IsValid())
            return r;
        if (!r.IsValid())
            return *this;
        return BRect(std::min(left, r.left), std::min(top, r.top), std::max(right, r.right),
            std::max(bottom, r.bottom));
    }
    constexpr bool operator==(const BRect& other) const = default;
};
