#pragma once

// The window a pop-up menu is shown in: a pop-up of the kit's own (kPopUpWindowFlag), as large as the menu,
// placed beside the point it was opened at and kept on the screen. Every pointer event goes to the menu,
// wherever the pointer is, for the menu to tell a click on an item from one outside it; keys reach it as its
// only view. When it closes it lets the menu go before the window's views are deleted, and tells the menu.
//
// Threads: made by BPopUpMenu::Go on the calling thread; from then on its own.

#include <Window.h>

class BPopUpMenu;

namespace kit {

class MenuWindow : public BWindow {
public:
    // `opener` is the window whose thread opens the menu, if any: it lets go of the pointer.
    MenuWindow(BPopUpMenu* menu, BPoint where, BWindow* opener);
    ~MenuWindow() override;

    void DispatchMessage(BMessage* message) override;
    bool QuitRequested() override { return true; }

private:
    void Place(BPoint where);

    BPopUpMenu* fMenu;
};

} // namespace kit
