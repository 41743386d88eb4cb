#pragma once

// BPopUpMenu: a menu shown where the pointer is, in a window of its own that floats above every other (the
// window manager never sees it), until an item is chosen or the menu is closed (Menu.h).
//
// Go shows it with its top-left corner beside `where` (screen coordinates), or above and to the left of it
// where the screen ends. Synchronous, Go returns once the menu has closed, with the item chosen (null for
// none), whose message it also sends when `deliversMessage` is true. Asynchronous, Go returns at once (null)
// and choosing sends the item's message; the menu must then outlive its showing, or delete itself when it
// closes (SetAsyncAutoDestruct).
//
// A menu opened by a press of a button (a right click) takes the pointer from the window the press went to,
// so that releasing the button over an item chooses it. A menu that cannot be shown (the display would not
// make its window, or another program holds the pointer) says why on stderr and chooses nothing; one whose
// thread cannot start chooses nothing and says nothing, and GoAsync tells the caller.
//
// Threads: Go from any thread but the menu's own; a synchronous Go waits, so a window calling it stops
// until the menu closes. The asynchronous form is for windows that must go on meanwhile.

#include <Menu.h>

#include <condition_variable>
#include <mutex>

class BPopUpMenu : public BMenu {
public:
    // In radio mode choosing an item marks it and unmarks the others. `labelFromMarked` is accepted and not
    // used: it matters to menu fields, which the kit has none of.
    explicit BPopUpMenu(const char* name, bool radioMode = true, bool labelFromMarked = true);
    ~BPopUpMenu() override;

    BMenuItem* Go(BPoint where, bool deliversMessage = false, bool openAnyway = false, bool async = false);
    // The asynchronous Go, delivering the chosen item's message, for a caller that must know whether the
    // menu opened: B_OK, or why not: B_NO_MEMORY when its thread cannot start, B_ERROR when the display would
    // not make its window (said on stderr already), B_BUSY while it is shown. A menu that deletes itself is
    // gone when it fails.
    status_t GoAsync(BPoint where);
    void SetAsyncAutoDestruct(bool autoDestruct) { fAutoDestruct = autoDestruct; }
    bool AsyncAutoDestruct() const { return fAutoDestruct; }

    // Kit internal: the menu window has closed and let the menu go.
    void Closed();

protected:
    void ItemChosen(BMenuItem* item) override;

private:
    status_t Open(BPoint where, bool deliversMessage, bool async);

    bool fRadioMode;
    bool fAutoDestruct = false;
    bool fAsync = false;
    bool fDeliversMessage = true;
    std::mutex fLock;
    std::condition_variable fClosed;
    bool fShowing = false;
    BMenuItem* fChosen = nullptr;
};
