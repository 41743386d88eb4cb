/*
 * Checks the 8-bit palette and the conversion of palette icons to ARGB words. The palette is taken
 * by range: a colour cube up to 0xD7, greys from 0xD8 to 0xFE, and transparent at 0xFF. The
 * conversion tests then use those indices as pixels.
 */
#include <IconUtils.h>

#include <gtest/gtest.h>

#include <set>
#include <tuple>

TEST(Palette, TransparentIndexHasNoAlpha)
{
    EXPECT_EQ(PaletteColor(B_TRANSPARENT_INDEX).alpha, 0);
    EXPECT_EQ(B_TRANSPARENT_INDEX, 0xFF);
}

TEST(Palette, CubeIndexIsThirtySixRedPlusSixGreenPlusBlue)
{
    struct Case {
        const char* why;
        uint8 index;
        rgb_color color;
    };
    // Each channel has six levels, 51 apart: 36 + 12 + 3 is levels 1, 2 and 3, so 51, 102 and 153.
    const Case cases[] = {
        { "black", 0x00, make_color(0, 0, 0) },
        { "white", 0xD7, make_color(255, 255, 255) },
        { "red", 36 * 5, make_color(255, 0, 0) },
        { "green", 6 * 5, make_color(0, 255, 0) },
        { "blue", 5, make_color(0, 0, 255) },
        { "mixed", 36 * 1 + 6 * 2 + 3, make_color(51, 102, 153) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaletteColor(c.index), c.color) << c.why;
}

TEST(Palette, GreysRiseStrictlyBetweenBlackAndWhite)
{
    // Starting at 0 makes the first grey lighter than black.
    int previous = 0;
    for (int index = 0xD8; index < 0xFF; index++) {
        rgb_color grey = PaletteColor(uint8(index));
        EXPECT_EQ(grey.red, grey.green) << index;
        EXPECT_EQ(grey.green, grey.blue) << index;
        EXPECT_EQ(grey.alpha, 255) << index;
        EXPECT_GT(grey.red, previous) << index;
        previous = grey.red;
    }
    EXPECT_LT(previous, 255);
}

TEST(Palette, EveryOpaqueIndexIsADifferentColour)
{
    std::set<std::tuple<int, int, int>> seen;
    for (int index = 0; index < 0xFF; index++) {
        rgb_color color = PaletteColor(uint8(index));
        // emplace reports false for a colour already in the set.
        EXPECT_TRUE(seen.emplace(color.red, color.green, color.blue).second) << index;
    }
}

TEST(IconToARGB, GivesSizeThenPixelsRowsFromTheTop)
{
    const uint8 icon[] = { B_TRANSPARENT_INDEX, 36 * 5, 6 * 5, 5 };
    // Width and height, then alpha, red, green and blue from the high byte down.
    std::vector<uint32> expected = { 2, 2, 0x00000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF };
    EXPECT_EQ(IconToARGB(icon, 2), expected);
}

TEST(IconToARGB, EveryTransparentPixelHasAlphaZero)
{
    std::vector<uint8> icon(16 * 16, B_TRANSPARENT_INDEX);
    // Row 1, column 1; the two size words put it at argb[19].
    icon[17] = 0xD7;
    std::vector<uint32> argb = IconToARGB(icon.data(), 16);
    ASSERT_EQ(argb.size(), 2u + 256u);
    for (size_t i = 0; i < 256; i++)
        EXPECT_EQ(argb[2 + i] >> 24, i == 17 ? 0xFFu : 0u) << i;
    EXPECT_EQ(argb[2 + 17], 0xFFFFFFFFu);
}

TEST(IconToARGB, NothingForAnEmptyIcon)
{
    const uint8 pixel = 0;
    // Either way the result lacks even the two size words.
    EXPECT_TRUE(IconToARGB(&pixel, 0).empty());
    EXPECT_TRUE(IconToARGB(nullptr, 16).empty());
}
