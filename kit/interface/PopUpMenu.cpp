#include <PopUpMenu.h>

#include <MenuItem.h>
#include <Window.h>

#include "MenuWindow.h"
#include "WindowOfThread.h"

BPopUpMenu::BPopUpMenu(const char* name, bool radioMode, bool)
    : BMenu(name)
    , fRadioMode(radioMode)
{
}

BPopUpMenu::~BPopUpMenu() = default;

BMenuItem* BPopUpMenu::Go(BPoint where, bool deliversMessage, bool, bool async)
{
    if (Open(where, deliversMessage, async) != B_OK || async)
        return nullptr;
    std::unique_lock guard(fLock);
    fClosed.wait(guard, [&] { return !fShowing; });
    return fChosen;
}

status_t BPopUpMenu::GoAsync(BPoint where)
{
    return Open(where, true, true);
}

status_t BPopUpMenu::Open(BPoint where, bool deliversMessage, bool async)
{
    {
        std::lock_guard guard(fLock);
        if (fShowing)
            return B_BUSY;
        fShowing = true;
        fChosen = nullptr;
        fAsync = async;
        fDeliversMessage = deliversMessage;
    }
    auto* window = new kit::MenuWindow(this, where, kit::WindowOfCallingThread());
    // Held across Show: once its thread runs, a click or Escape may close the menu window and delete it, so
    // whether it started is read before that thread can take the lock.
    if (!window->Lock())
        return B_ERROR;
    if (window->InitCheck() == B_OK)
        window->Show();
    status_t status = window->InitCheck();
    if (status != B_OK) {
        // Quitting the window lets the menu go, which may delete the menu: nothing of it is touched after.
        window->Quit();
        return status;
    }
    window->Unlock();
    return B_OK;
}

void BPopUpMenu::ItemChosen(BMenuItem* item)
{
    if (fRadioMode) {
        for (int32 i = 0; i < CountItems(); i++)
            ItemAt(i)->SetMarked(ItemAt(i) == item);
    }
    bool deliver = false;
    {
        std::lock_guard guard(fLock);
        fChosen = item;
        deliver = fDeliversMessage || fAsync;
    }
    if (deliver)
        item->Invoke();
}

// The last the menu window does with the menu. A menu that deletes itself does it here, and nothing of it
// may be touched after.
void BPopUpMenu::Closed()
{
    bool destruct = false;
    {
        std::lock_guard guard(fLock);
        fShowing = false;
        destruct = fAsync && fAutoDestruct;
        fClosed.notify_all();
    }
    if (destruct)
        delete this;
}
