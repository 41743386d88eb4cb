#include <Screen.h>

#include <Window.h>

#include "WindowBackend.h"

BScreen::BScreen(const BWindow* window)
{
    if (window != nullptr && window->Backend() != nullptr)
        fFrame = window->Backend()->ScreenFrame();
}
