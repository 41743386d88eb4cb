#pragma once

// Where the windows the log window opens go, the Find window and the Matches windows: geometry alone, in
// screen coordinates, so that the rules can be tried without a display.

#include <Rect.h>
#include <SupportDefs.h>

// The log window as the rule sees it.
struct TLogWindowShape {
    BRect frame; // its content area
    BRect text; // the part of the frame that shows the text, short of the scroll bars
    float newestLines = 0; // the height of the text's last lines, where the newest arrive; kept in view
};

// The left-top corner for a Find window of `width` by `height` (as a BRect measures them):
//  1. beside the log window, where the screen holds it whole: on the right, else on the left (tops level),
//     else below, else above (right edges level), with a gap for the window manager's border and title;
//  2. else over the log's text, in its top right corner, a gap inside, where the part of the text on the
//     screen holds it above the newest lines;
//  3. else, of those places brought onto the screen, the one that covers least of the scroll bars and the
//     newest lines (the earlier in the order of 2 and then 1, of those that cover as little).
// Without a screen (an invalid one) it goes on the right.
BPoint FindWindowPlace(const TLogWindowShape& log, BRect screen, float width, float height);

// What a window whose content is `frame` hides of the windows below it, with the window manager's title
// above it and its borders around.
BRect FramedWindowCovers(BRect frame);

// The frame of the `index`th Matches window open (from 0), for a log window whose frame is `log`:
//  1. below the log window, as large as it, where the screen holds that whole; else above it, likewise;
//  2. else below or above it, where there is more room, as tall as that room, when it holds a few lines (or
//     a third of the log window's height, for a short log window);
//  3. else on its right, as large as it, or as wide as the room there when that is at least half of it;
//  4. else over the log window's older half, its newest lines left in view.
// Each further window goes further right and down, so that none hides another whole. Without a screen (an
// invalid one) it goes below.
BRect MatchesWindowFrame(BRect log, BRect screen, int32 index);
