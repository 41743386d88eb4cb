/*
 * Takes the screen's frame from the window's backend; without one fFrame keeps its default.
 */
#include <Screen.h>

#include <Window.h>

#include "WindowAccess.h"
#include "WindowBackend.h"

BScreen::BScreen(const BWindow* window)
{
    if (window != nullptr && kit::WindowAccess::Backend(window) != nullptr)
        fFrame = kit::WindowAccess::Backend(window)->ScreenFrame();
}
