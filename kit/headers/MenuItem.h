#pragma once

// BMenuItem: one choice of a menu, with a label, the message it sends when chosen, and a shortcut shown
// beside it. A marked item shows a tick; a disabled one is shown greyed and cannot be chosen.
// BSeparatorItem: a line between groups of items, never chosen.
//
// The shortcut is only shown ("Ctrl+C" for 'c' with B_COMMAND_KEY, which a shortcut always implies): the
// window that has the keys handles them itself.
//
// Threads: as the menu that holds the item (the thread of the window it is shown in, or with that window
// locked); before it is shown, whichever thread builds it.

#include <Invoker.h>
#include <SupportDefs.h>

#include <string>

class BMenu;

class BMenuItem : public BInvoker {
public:
    BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
    ~BMenuItem() override;

    const char* Label() const { return fLabel.c_str(); }
    virtual void SetLabel(const char* label);
    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const { return fEnabled; }
    virtual void SetMarked(bool marked);
    bool IsMarked() const { return fMarked; }
    char Shortcut(uint32* modifiers = nullptr) const;
    virtual void SetShortcut(char shortcut, uint32 modifiers);
    // The shortcut as shown: "Ctrl+C", "Ctrl+Shift+G"; empty without one.
    std::string ShortcutLabel() const;
    BMenu* Menu() const { return fMenu; }

    // Adds "index" (the item's place in its menu) to what BInvoker sends.
    status_t Invoke(BMessage* message = nullptr) override;

    virtual bool IsSeparator() const { return false; }

    // Kit internal: the menu the item was added to.
    void SetMenu(BMenu* menu) { fMenu = menu; }

private:
    void Changed();

    std::string fLabel;
    char fShortcut;
    uint32 fModifiers;
    bool fEnabled = true;
    bool fMarked = false;
    BMenu* fMenu = nullptr;
};

class BSeparatorItem : public BMenuItem {
public:
    BSeparatorItem();
    ~BSeparatorItem() override;

    void SetEnabled(bool) override { }
    bool IsSeparator() const override { return true; }
};
