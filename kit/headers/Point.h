/*
 * Adds, subtracts and compares pairs of float coordinates as plain values, usable in constant
 * expressions.
 */
#pragma once

class BPoint {
public:
    float x = 0;
    float y = 0;

    constexpr BPoint() = default;
    constexpr BPoint(float x, float y)
        : x(x)
        , y(y)
    {
    }

    constexpr BPoint operator+(BPoint other) const { return BPoint(x + other.x, y + other.y); }
    constexpr BPoint operator-(BPoint other) const { return BPoint(x - other.x, y - other.y); }
    constexpr BPoint& operator+=(BPoint other)
    {
        x += other.x;
        y += other.y;
        return *this;
    }
    constexpr BPoint& operator-=(BPoint other)
    {
        x -= other.x;
        y -= other.y;
        return *this;
    }
    /* Compares both floats exactly, with no tolerance, so points that differ only by rounding are
       unequal. */
    constexpr bool operator==(const BPoint& other) const = default;
};

inline constexpr BPoint B_ORIGIN(0, 0);
