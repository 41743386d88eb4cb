// Logical units and device pixels: the factor a resolution gives, and the two ways across.

#include <gtest/gtest.h>

#include "X11Scale.h"

using kit::x11::Scale;

// The factor is the resolution over 96 in steps of a quarter: 100 gives 1.04 and stays at 1, 200
// gives 2.08 and becomes 2. 72 would give 0.75, which the lower limit lifts to 1.
TEST(X11Scale, FactorIsTheResolutionInQuartersOf96NeverBelowOne)
{
    struct Case {
        double dpi;
        double factor;
    };
    const Case cases[] = {
        { 96, 1 },
        { 100, 1 }, // what Xvfb and many screens report: drawn as 96
        { 72, 1 },
        { 120, 1.25 },
        { 144, 1.5 },
        { 168, 1.75 },
        { 192, 2 },
        { 200, 2 },
        { 288, 3 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(kit::x11::FactorForDpi(c.dpi), c.factor) << c.dpi << " dpi";
}

TEST(X11Scale, EveryDevicePixelBelongsToTheLogicalPixelWhoseSpanHoldsIt)
{
    for (double factor : { 1.0, 1.25, 1.5, 1.75, 2.0, 3.0 }) {
        Scale scale(factor);
        // Begins below zero on purpose: at factor 2, rounding toward zero would put pixel -1 into
        // logical 0, whose span starts at device pixel 0.
        for (int pixel = -50; pixel < 400; pixel++) {
            float logical = scale.ToLogical(pixel);
            EXPECT_LE(scale.ToDevice(logical), pixel) << factor << " at " << pixel;
            EXPECT_GT(scale.ToDevice(logical + 1), pixel) << factor << " at " << pixel;
        }
    }
}

TEST(X11Scale, RectanglesAndSizesScaleByWholeLogicalPixels)
{
    struct Case {
        const char* why;
        double factor;
        BRect rect;
        Scale::DeviceRect device;
    };
    // Right and bottom are inclusive, so a size runs to the scaled edge of the pixel after them.
    // At 1.5, rows 1 to 2 go from 1.5, rounded to 2, up to 4.5, rounded to 5: height 3. Row 3 then
    // starts at 5, leaving no gap or overlap.
    const Case cases[] = {
        { "1: the identity", 1, BRect(10, 175, 340, 315), { 10, 175, 331, 141 } },
        { "2: the log window", 2, BRect(10, 175, 340, 315), { 20, 350, 662, 282 } },
        { "2: a scroll bar, 14 across", 2, BRect(317, 0, 330, 126), { 634, 0, 28, 254 } },
        { "1.5: adjacent pixels meet", 1.5, BRect(1, 1, 1, 2), { 2, 2, 1, 3 } },
        { "1.5: the next one", 1.5, BRect(2, 3, 2, 3), { 3, 5, 2, 1 } },
        { "2: an empty rect", 2, BRect(5, 5, 4, 4), { 10, 10, 0, 0 } },
    };
    for (const Case& c : cases) {
        Scale::DeviceRect device = Scale(c.factor).ToDevice(c.rect);
        EXPECT_EQ(device.x, c.device.x) << c.why;
        EXPECT_EQ(device.y, c.device.y) << c.why;
        EXPECT_EQ(device.width, c.device.width) << c.why;
        EXPECT_EQ(device.height, c.device.height) << c.why;
    }
    // A window's size and back: the inclusive extent of its last device pixel.
    for (double factor : { 1.0, 1.25, 1.5, 2.0 }) {
        // At 1.5 an extent of 13 is 14 logical pixels, or 21 device pixels; the last of them, 20,
        // maps back to 13.
        Scale scale(factor);
        for (float extent : { 0.0f, 13.0f, 140.0f, 330.0f }) {
            EXPECT_EQ(scale.ToLogical(scale.Pixels(extent) - 1), extent) << factor << " of " << extent;
        }
    }
}
