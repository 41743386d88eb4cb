#pragma once

// Where the windows the log window opens go, the Find window and the Matches windows, as a careful person
// would put them: geometry alone, in screen coordinates, so that the rules can be tried without a display.
//
// Every rule reckons with windows as the screen shows them, the window manager's frame and title bar
// included: each lies wholly in the work area (the screen short of the manager's panels), none over another
// while the screen has room for them apart, and none over the log window at all unless there is no room
// beside it; then never over its scroll bars or its newest lines where that can be helped. A window the
// person has moved is left where they put it, and the others keep clear of it.

#include <Rect.h>
#include <Screen.h>
#include <SupportDefs.h>

#include <vector>

// The screen as the rules see it.
struct TPlacementScreen {
    BRect area; // where windows may go, their frames included: the work area; invalid when not known
    kit::FrameExtents frame; // what the window manager puts round each window
};

// What a window manager that does not say puts round a window, at most: a border and a title bar.
kit::FrameExtents EstimatedFrameExtents();

class BWindow;
// The screen of the log window `log`, as its window manager says or, where it does not, as estimated; its
// windows framed as the log window is. Threads: the log window's, or with it locked.
TPlacementScreen PlacementScreen(const BWindow* log);

// The log window as the rule sees it.
struct TLogWindowShape {
    BRect frame; // its content area
    BRect text; // the part of the frame that shows the text, short of the scroll bars
    float newestLines = 0; // the height of the text's last lines, where the newest arrive; kept in view
};

// The left-top corner of the content of a Find window of `width` by `height` (as a BRect measures them),
// clear of the windows already open whose content areas are `others`:
//  1. beside the log window, where the work area holds it whole and it meets no other window: on the
//     right, else on the left (tops level, else slid along the side past the other windows), else below,
//     else above (right edges level, else slid);
//  2. else over the log's text, in its top right corner, where the part of the text on the screen holds it
//     above the newest lines and it meets no other window;
//  3. else, of those places brought onto the screen, the one that covers least of the other windows, the
//     log's scroll bars and its newest lines.
// Without a screen (an invalid area) it goes on the right.
BPoint FindWindowPlace(const TLogWindowShape& log, const TPlacementScreen& screen, float width, float height,
    const std::vector<BRect>& others = {});

// What a window whose content is `frame` hides of the windows below it, with a window manager's frame of
// EstimatedFrameExtents round it.
BRect FramedWindowCovers(BRect frame);

// The content frames of `count` Matches windows that share the room beside the log window whose content is
// `log`, clear of the other windows open (`others`, content areas): below it, above it, on its right or its
// left, wherever each gets the largest share of the log window's size, tiled in a grid there (stacked, or
// side by side where stacked they would be too low), as large as the log window at most and never smaller
// than a few lines of text; the first nearest the log. Empty where no room holds them all apart.
std::vector<BRect> MatchesWindowFrames(
    BRect log, const TPlacementScreen& screen, int32 count, const std::vector<BRect>& others = {});

// Where the `index`th Matches window goes when no room holds them apart: over the log window's older
// half, its newest lines left in view, each further one a step right and down so that none hides another
// whole; moved onto the work area. Without a screen, below the log.
BRect MatchesWindowFallback(BRect log, const TPlacementScreen& screen, int32 index);
