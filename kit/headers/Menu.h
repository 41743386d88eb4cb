#pragma once

// BMenu: a column of items (BMenuItem) that a person chooses from, drawn in the kit's one look. It owns its
// items. A menu is shown by a BPopUpMenu's Go, in a window of its own; there it follows the pointer and the
// keys:
//
//   - the pointer over an enabled item highlights it; a click on it (press and release there) chooses it,
//     and so does releasing a button over it after pressing elsewhere (press, drag, release);
//   - a press outside the menu closes it, choosing nothing; so does a release outside once the pointer has
//     been over the menu (the release of the press that opened it, before that, keeps it open);
//   - Up and Down move the highlight over the enabled items, wrapping round (the first press of either
//     highlights the first or the last); Home and End go to the first and the last; Return or Space chooses
//     the highlighted item; Escape closes the menu.
//
// Choosing an item sends its message (BMenuItem::Invoke) and closes the menu.
//
// Threads: as BView; once shown, the menu window's thread, or with that window locked.

#include <View.h>

#include <vector>

class BMenuItem;

namespace kit {
class MenuWindow;
}

class BMenu : public BView {
public:
    explicit BMenu(const char* name);
    ~BMenu() override;

    // The menu takes ownership.
    bool AddItem(BMenuItem* item);
    bool AddItem(BMenuItem* item, int32 index);
    bool AddSeparatorItem();
    // Take the item out; the caller owns it again.
    bool RemoveItem(BMenuItem* item);
    BMenuItem* RemoveItem(int32 index);
    int32 CountItems() const { return int32(fItems.size()); }
    BMenuItem* ItemAt(int32 index) const;
    int32 IndexOf(const BMenuItem* item) const;
    BMenuItem* FindItem(uint32 command) const;
    BMenuItem* FindItem(const char* label) const;
    BMenuItem* FindMarked() const;
    // Every item sends its message to `target`.
    void SetTargetForItems(BLooper* target);

    // The item highlighted now, or null.
    BMenuItem* HighlightedItem() const { return ItemAt(fHighlight); }

    // Where each item lies in the menu's own coordinates, and which is at a point (-1 for none; separators
    // count as items here).
    BRect ItemFrame(int32 index) const;
    int32 ItemIndexAt(BPoint where) const;
    void GetPreferredSize(float* width, float* height) override;

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    bool AcceptsFocus() const override { return true; }

protected:
    // What choosing does; a pop-up menu also remembers the item for its Go.
    virtual void ItemChosen(BMenuItem* item);

private:
    friend class BMenuItem;
    friend class kit::MenuWindow;
    // For them: an item changed how it looks; the menu is being shown in `window` (null once closed).
    void ItemChanged(BMenuItem* item);
    void SetMenuWindow(kit::MenuWindow* window);

    float RowHeight(const BMenuItem* item) const;
    bool IsChoosable(int32 index) const;
    void Highlight(int32 index);
    void StepHighlight(int32 direction);
    void Choose(int32 index);
    void Close();
    void DrawItem(int32 index);

    std::vector<BMenuItem*> fItems;
    int32 fHighlight = -1;
    bool fEntered = false; // the pointer has been over the menu since it opened
    bool fPressedInside = false;
    kit::MenuWindow* fMenuWindow = nullptr;
};
