#pragma once

// BScreen: the screen a window is on, for placing windows where they can be seen.
//
// Threads: as the window it is made from (its thread, or with it locked).

#include <Rect.h>

class BWindow;

namespace kit {
// What a window manager draws round a window's content, in logical units on each side: its borders, and its
// title bar on top.
struct FrameExtents {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};
} // namespace kit

class BScreen {
public:
    explicit BScreen(const BWindow* window);

    // False when the display cannot say (a display without a screen, as in tests); Frame() is then invalid.
    bool IsValid() const { return fFrame.IsValid(); }
    // The whole screen, in screen coordinates.
    BRect Frame() const { return fFrame; }
    // The part of it the window manager leaves to windows, short of its panels and docks: the whole screen
    // where it does not say.
    BRect WorkArea() const;
    // The window manager's frame round the window this was made from: false where that cannot be told (a
    // manager that has not framed it, or does not say); a frame of nothing where no manager runs.
    bool GetFrameExtents(kit::FrameExtents* extents) const;

private:
    BRect fFrame;
    BRect fWorkArea;
    kit::FrameExtents fExtents;
    bool fExtentsKnown = false;
};
