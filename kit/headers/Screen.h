#pragma once

// BScreen: the screen a window is on, for placing windows where they can be seen.
//
// Threads: as the window it is made from (its thread, or with it locked).

#include <Rect.h>

class BWindow;

class BScreen {
public:
    explicit BScreen(const BWindow* window);

    // False when the display cannot say (a display without a screen, as in tests); Frame() is then invalid.
    bool IsValid() const { return fFrame.IsValid(); }
    // The whole screen, in screen coordinates.
    BRect Frame() const { return fFrame; }

private:
    BRect fFrame;
};
