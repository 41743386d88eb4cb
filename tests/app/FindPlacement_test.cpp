// Where the Find window opens, as geometry alone: beside the log window where there is room, else over its
// text, never over its scroll bars or its newest lines where that can be helped.

#include <gtest/gtest.h>

#include "FindPlacement.h"

namespace {

// A log window with the application's scroll bars (14 units) and three lines of 12 kept for the newest.
TLogWindowShape Log(BRect frame)
{
    return TLogWindowShape { frame, BRect(frame.left, frame.top, frame.right - 14, frame.bottom - 14), 36 };
}

// The screens of 1280 by 1024 pixels at 96 and 192 dpi, and of 1024 by 768 at 192, in logical units.
const BRect kScreen96(0, 0, 1279, 1023);
const BRect kScreen192(0, 0, 639, 511);
const BRect kSmallScreen192(0, 0, 511, 383);

} // namespace

TEST(FindPlacement, BesideTheLogWhereThereIsRoomElseOverItsText)
{
    // The Find window as it is at the kit's text size.
    const float width = 339;
    const float height = 115;
    struct Case {
        const char* why;
        BRect log;
        BRect screen;
        BPoint place;
    };
    const Case cases[] = {
        { "room on the right", BRect(10, 175, 340, 315), kScreen96, BPoint(357, 175) },
        { "on the right, slid up onto the screen", BRect(10, 950, 340, 1020), kScreen96, BPoint(357, 908) },
        { "at the screen's right edge: on the left", BRect(900, 175, 1230, 315), kScreen96,
            BPoint(544, 175) },
        { "too wide for either side: below, right edges level", BRect(0, 100, 1099, 499), kScreen96,
            BPoint(760, 532) },
        { "too wide, and low on the screen: above", BRect(0, 600, 1099, 999), kScreen96, BPoint(760, 452) },
        { "900 pixels wide at the left at 192 dpi: over the text's top right", BRect(0, 87, 449, 449),
            kScreen192, BPoint(80, 119) },
        { "filling the screen: over the text's top right", kScreen96, kScreen96, BPoint(910, 32) },
        { "past the screen's right edge: over the part of the text on the screen", BRect(300, 0, 1499, 1023),
            kScreen96, BPoint(924, 32) },
        { "the text too short above the newest lines: over its top left", BRect(0, 120, 511, 299),
            kSmallScreen192, BPoint(0, 120) },
        { "no room anywhere: what covers least, the top of the vertical bar", BRect(10, 100, 340, 300),
            kSmallScreen192, BPoint(1, 0) },
        { "no screen known: on the right", BRect(10, 175, 340, 315), BRect(), BPoint(357, 175) },
    };
    for (const Case& c : cases) {
        BPoint place = FindWindowPlace(Log(c.log), c.screen, width, height);
        EXPECT_EQ(place, c.place) << c.why << ": at " << place.x << "," << place.y;
    }
}

TEST(FindPlacement, MatchesWindowsBelowTheLogElseBesideItNeverOverItWhereThatCanBeHelped)
{
    struct Case {
        const char* why;
        BRect log;
        BRect screen;
        int32 index;
        BRect frame;
    };
    const Case cases[] = {
        { "room below", BRect(10, 30, 649, 429), kScreen96, 0, BRect(10, 462, 649, 861) },
        { "the second a step along", BRect(10, 30, 649, 429), kScreen96, 1, BRect(34, 486, 673, 885) },
        { "the ninth where the first went", BRect(10, 30, 649, 429), kScreen96, 8, BRect(10, 462, 649, 861) },
        { "less room below: as tall as it", BRect(10, 30, 649, 629), kScreen96, 0,
            BRect(10, 662, 649, 1023) },
        { "room above", BRect(10, 600, 649, 999), kScreen96, 0, BRect(10, 168, 649, 567) },
        { "more room above than below: as tall as it", BRect(10, 300, 649, 899), kScreen96, 0,
            BRect(10, 32, 649, 267) },
        { "no room below: on the right", BRect(10, 30, 609, 899), kScreen96, 0, BRect(626, 30, 1225, 899) },
        { "on the right, as wide as the room", BRect(10, 30, 809, 899), kScreen96, 0,
            BRect(826, 30, 1279, 899) },
        { "a short room above still takes a few lines", BRect(10, 170, 649, 969), kScreen96, 0,
            BRect(10, 32, 649, 137) },
        { "no room anywhere: over the log's older half", BRect(0, 60, 1199, 959), kScreen96, 0,
            BRect(0, 60, 1199, 509) },
        { "no screen: below", BRect(10, 30, 649, 429), BRect(), 0, BRect(10, 462, 649, 861) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesWindowFrame(c.log, c.screen, c.index), c.frame) << c.why;
}
