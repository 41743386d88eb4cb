// Where the Find window and the Matches windows open, as geometry alone: the screen's work area, the window
// manager's frames and the windows already open in, rectangles out. Beside the log window where there is
// room, never over one another while the screen holds them apart, always wholly in the work area with their
// frames, and over the log only where nothing else will do, clear of its scroll bars and newest lines.

#include <gtest/gtest.h>

#include "FindPlacement.h"

#include <string>
#include <vector>

namespace {

// A log window with the application's scroll bars (14 units) and three lines of 12 kept for the newest.
TLogWindowShape Log(BRect frame)
{
    return TLogWindowShape { frame, BRect(frame.left, frame.top, frame.right - 14, frame.bottom - 14), 36 };
}

BRect Framed(BRect content, const kit::FrameExtents& frame)
{
    return BRect(content.left - frame.left, content.top - frame.top, content.right + frame.right,
        content.bottom + frame.bottom);
}

std::string Text(BRect rect)
{
    return "(" + std::to_string(int(rect.left)) + ", " + std::to_string(int(rect.top)) + ", "
        + std::to_string(int(rect.right)) + ", " + std::to_string(int(rect.bottom)) + ")";
}

// No window manager: no frames. Openbox's at 96 dpi, and a manager that says nothing, as estimated.
const kit::FrameExtents kNoFrame {};
const kit::FrameExtents kOpenbox { 1, 23, 1, 4 };
const kit::FrameExtents kEstimated = EstimatedFrameExtents();

// 1280 by 1024 pixels at 96 and 192 dpi, and 1024 by 768 at 192, in logical units; 1920 by 1080 with a
// panel of 30 along its bottom, and at 144 dpi.
const BRect kScreen96(0, 0, 1279, 1023);
const BRect kScreen192(0, 0, 639, 511);
const BRect kSmallScreen192(0, 0, 511, 383);
const BRect kFullHd(0, 0, 1919, 1049);
const BRect kFullHd144(0, 0, 1279, 699);

// The Find window as it is at the kit's text size.
const float kFindWidth = 339;
const float kFindHeight = 115;

} // namespace

TEST(FindPlacement, TheFindWindowBesideTheLogWhereThereIsRoomElseOverItsText)
{
    struct Case {
        const char* why;
        BRect log;
        BRect area;
        kit::FrameExtents frame;
        std::vector<BRect> others;
        BPoint place;
    };
    const Case cases[] = {
        { "room on the right", BRect(10, 175, 340, 315), kScreen96, kNoFrame, {}, BPoint(345, 175) },
        { "on the right, frames apart", BRect(10, 175, 340, 315), kScreen96, kOpenbox, {}, BPoint(347, 175) },
        { "on the right, slid up onto the screen", BRect(10, 950, 340, 1020), kScreen96, kNoFrame, {},
            BPoint(345, 908) },
        { "slid up so that its frame's bottom is on it", BRect(10, 950, 340, 1019), kScreen96, kOpenbox, {},
            BPoint(347, 904) },
        { "at the screen's right edge: on the left", BRect(900, 175, 1230, 315), kScreen96, kNoFrame, {},
            BPoint(556, 175) },
        { "too wide for either side: below, right edges level", BRect(0, 100, 1099, 499), kScreen96, kNoFrame,
            {}, BPoint(760, 504) },
        { "below, under the log's frame and with a title of its own", BRect(1, 123, 1099, 499), kScreen96,
            kOpenbox, {}, BPoint(760, 531) },
        { "too wide, and low on the screen: above", BRect(0, 600, 1099, 999), kScreen96, kNoFrame, {},
            BPoint(760, 480) },
        { "above, its frame clear of the log's title", BRect(1, 623, 1099, 999), kScreen96, kOpenbox, {},
            BPoint(760, 476) },
        { "a Matches window on the right: below it", BRect(10, 175, 340, 315), kScreen96, kNoFrame,
            { BRect(345, 175, 700, 400) }, BPoint(345, 405) },
        { "Matches windows below and on the right: on the left", BRect(400, 30, 1000, 400), kScreen96,
            kNoFrame, { BRect(400, 405, 1000, 800), BRect(1005, 30, 1279, 400) }, BPoint(56, 30) },
        { "the log at the top of the screen: its title bar on the screen", BRect(0, 0, 1099, 399), kScreen96,
            kOpenbox, {}, BPoint(760, 431) },
        { "900 pixels wide at the left at 192 dpi: over the text's top right", BRect(0, 87, 449, 449),
            kScreen192, kNoFrame, {}, BPoint(88, 95) },
        { "filling the screen: over the text's top right", kScreen96, kScreen96, kNoFrame, {},
            BPoint(918, 8) },
        { "filling the screen, framed: its title bar inside the text", BRect(1, 23, 1278, 1019), kScreen96,
            kOpenbox, {}, BPoint(916, 54) },
        { "past the screen's right edge: over the part of the text on the screen", BRect(300, 0, 1499, 1023),
            kScreen96, kNoFrame, {}, BPoint(932, 8) },
        { "no room anywhere: what covers least, the top of the vertical bar", BRect(10, 100, 340, 300),
            kSmallScreen192, kNoFrame, {}, BPoint(1, 0) },
        { "no screen known: on the right", BRect(10, 175, 340, 315), BRect(), kNoFrame, {},
            BPoint(345, 175) },
    };
    for (const Case& c : cases) {
        BPoint place = FindWindowPlace(
            Log(c.log), TPlacementScreen { c.area, c.frame }, kFindWidth, kFindHeight, c.others);
        EXPECT_EQ(place, c.place) << c.why << ": at " << place.x << "," << place.y;
        if (!c.area.IsValid())
            continue;
        BRect find = Framed(BRect(place.x, place.y, place.x + kFindWidth, place.y + kFindHeight), c.frame);
        EXPECT_TRUE(c.area.Contains(find)) << c.why << ": " << Text(find) << " is off the screen";
        for (BRect other : c.others)
            EXPECT_FALSE(find.Intersects(Framed(other, c.frame))) << c.why << ": over " << Text(other);
    }
}

// Matches windows share the room by the log: tiled, stacked where the lines stay readable, side by side
// where they would be too low, none over another, over the log or over the Find window, all on the work
// area with their frames, none larger than the log window nor lower than a few lines.
TEST(FindPlacement, MatchesWindowsShareTheRoomBesideTheLog)
{
    struct Case {
        const char* why;
        BRect log;
        BRect area;
        kit::FrameExtents frame;
        int32 count;
        std::vector<BRect> others;
        std::vector<BRect> want; // empty: the properties only
    };
    const BRect wideLow(1, 23, 1900, 322);
    const Case cases[] = {
        { "one below the default log, as large as it", BRect(10, 175, 340, 315), kScreen96, kNoFrame, 1, {},
            { BRect(10, 320, 340, 460) } },
        { "two below it, framed: stacked", BRect(10, 175, 340, 315), kScreen96, kOpenbox, 2, {},
            { BRect(10, 347, 340, 487), BRect(10, 519, 340, 659) } },
        { "a wide low log on 1920 by 1080 and three: stacked below, each lower than the log", wideLow,
            kFullHd, kOpenbox, 3, { BRect(1560, 354, 1899, 469) }, {} },
        { "the same at 144 dpi", BRect(1, 23, 1260, 222), kFullHd144, kOpenbox, 3,
            { BRect(920, 254, 1259, 369) }, {} },
        { "a tall log at the left: beside it, side by side", BRect(1, 23, 600, 1000), kFullHd, kOpenbox, 2,
            {}, { BRect(607, 23, 1206, 1000), BRect(1213, 23, 1812, 1000) } },
        { "no room below: above", BRect(10, 600, 649, 999), kScreen96, kNoFrame, 1, {},
            { BRect(10, 196, 649, 595) } },
        { "as many as there is room for, each smaller", BRect(10, 30, 649, 429), kScreen96, kNoFrame, 6, {},
            {} },
        { "the log filling the screen: no room apart", BRect(1, 23, 1278, 1019), kScreen96, kOpenbox, 1, {},
            {} },
    };
    for (const Case& c : cases) {
        std::vector<BRect> frames
            = MatchesWindowFrames(c.log, TPlacementScreen { c.area, c.frame }, c.count, c.others);
        if (!c.want.empty()) {
            ASSERT_EQ(frames.size(), c.want.size()) << c.why;
            for (size_t i = 0; i < frames.size(); i++)
                EXPECT_EQ(frames[i], c.want[i]) << c.why << ": window " << i << " at " << Text(frames[i]);
        }
        if (c.log.Width() > 1200 && c.log.Height() > 900) {
            EXPECT_TRUE(frames.empty()) << c.why;
            continue;
        }
        ASSERT_EQ(frames.size(), size_t(c.count)) << c.why;
        std::vector<BRect> taken { Framed(c.log, c.frame) };
        for (BRect other : c.others)
            taken.push_back(Framed(other, c.frame));
        for (size_t i = 0; i < frames.size(); i++) {
            BRect framed = Framed(frames[i], c.frame);
            EXPECT_TRUE(c.area.Contains(framed)) << c.why << ": " << Text(framed) << " off the work area";
            for (BRect other : taken)
                EXPECT_FALSE(framed.Intersects(other))
                    << c.why << ": " << Text(framed) << " over " << Text(other);
            taken.push_back(framed);
            EXPECT_LE(frames[i].Width(), c.log.Width()) << c.why;
            EXPECT_LE(frames[i].Height(), c.log.Height()) << c.why;
            EXPECT_GE(frames[i].Height(), 99) << c.why;
        }
    }
}

// With no room apart, a Matches window goes over the log's older half, its newest lines in view, each a
// step on, all on the work area.
TEST(FindPlacement, WithNoRoomApartOverTheLogsOlderHalf)
{
    const BRect log(1, 23, 1278, 1019);
    const TPlacementScreen screen { kScreen96, kOpenbox };
    for (int32 index : { 0, 1, 7, 8 }) {
        BRect frame = MatchesWindowFallback(log, screen, index);
        EXPECT_LE(frame.bottom, log.top + log.Height() / 2 + 24 * float(index % 8)) << index;
        EXPECT_TRUE(kScreen96.Contains(Framed(frame, kOpenbox))) << index << ": " << Text(frame);
    }
    EXPECT_EQ(MatchesWindowFallback(log, screen, 8), MatchesWindowFallback(log, screen, 0));
    EXPECT_NE(MatchesWindowFallback(log, screen, 1), MatchesWindowFallback(log, screen, 0));
}
