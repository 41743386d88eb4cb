/*
 * Reads the screen's measures from the window's backend at construction and answers from those
 * copies.
 */
#include <Screen.h>

#include <Window.h>

#include "WindowAccess.h"
#include "WindowBackend.h"

BScreen::BScreen(const BWindow* window)
{
    kit::WindowBackend* backend = window != nullptr ? kit::WindowAccess::Backend(window) : nullptr;
    if (backend == nullptr)
        return;
    fFrame = backend->ScreenFrame();
    fWorkArea = backend->WorkArea() & fFrame;
    fExtentsKnown = backend->GetFrameExtents(&fExtents);
}

BRect BScreen::WorkArea() const
{
    // A work area wholly outside the frame intersects to an invalid rectangle; the whole frame
    // then stands in.
    return fWorkArea.IsValid() ? fWorkArea : fFrame;
}

bool BScreen::GetFrameExtents(kit::FrameExtents* extents) const
{
    if (fExtentsKnown && extents != nullptr)
        *extents = fExtents;
    return fExtentsKnown;
}
