/*
 * Keeps an ordered list of items, lays them out as a column of rows, draws them and turns pointer
 * and key events into a choice. Drawing and hit testing both take a row's place from ItemFrame, so
 * an item is found where it is seen. The pointer and the arrow keys move one shared highlight,
 * fHighlight, which is an index or -1 for none. A choice goes through Choose, which hands the item
 * to ItemChosen and then closes the menu's window.
 */
#include <Menu.h>

#include <AppDefs.h>
#include <Control.h>
#include <MenuItem.h>
#include <Message.h>
#include <Window.h>

#include "MenuWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const float kBorder = 1; // the frame round the menu
const float kInset = 2; // between the frame and the first and last items
const float kItemPadding = 3; // above and below an item's text
const float kSeparatorHeight = 7;
const float kRightPadding = 10;
const float kShortcutGapColumns = 3; // between the longest label and the shortcuts

} // namespace

BMenu::BMenu(const char* name)
    : BView(BRect(0, 0, 0, 0), name, B_FOLLOW_NONE, B_WILL_DRAW)
{
    SetViewColor(kit::look::kPanel);
}

BMenu::~BMenu()
{
    // The menu owns the items it still holds; one taken out with RemoveItem is the caller's again.
    for (BMenuItem* item : fItems)
        delete item;
}

bool BMenu::AddItem(BMenuItem* item)
{
    return AddItem(item, CountItems());
}

bool BMenu::AddItem(BMenuItem* item, int32 index)
{
    // An item is in one menu at a time. When it is refused, here or for a bad index, it stays with
    // the caller.
    if (item == nullptr || item->Menu() != nullptr || index < 0 || index > CountItems())
        return false;
    fItems.insert(fItems.begin() + index, item);
    item->SetMenu(this);
    // The highlight stays on its item, not its index: with item 2 highlighted, an insertion at 1
    // makes it 3.
    if (fHighlight >= index)
        fHighlight++;
    Invalidate();
    return true;
}

bool BMenu::AddSeparatorItem()
{
    return AddItem(new BSeparatorItem());
}

bool BMenu::RemoveItem(BMenuItem* item)
{
    int32 index = IndexOf(item);
    if (index < 0)
        return false;
    fItems.erase(fItems.begin() + index);
    item->SetMenu(nullptr);
    // Removing the highlighted item leaves none highlighted; removing an earlier one shifts the
    // index down with its item.
    if (fHighlight == index)
        fHighlight = -1;
    else if (fHighlight > index)
        fHighlight--;
    Invalidate();
    return true;
}

BMenuItem* BMenu::RemoveItem(int32 index)
{
    BMenuItem* item = ItemAt(index);
    if (item != nullptr)
        RemoveItem(item);
    return item;
}

BMenuItem* BMenu::ItemAt(int32 index) const
{
    return index >= 0 && index < CountItems() ? fItems[size_t(index)] : nullptr;
}

int32 BMenu::IndexOf(const BMenuItem* item) const
{
    auto found = std::find(fItems.begin(), fItems.end(), item);
    return found != fItems.end() ? int32(found - fItems.begin()) : -1;
}

BMenuItem* BMenu::FindItem(uint32 command) const
{
    for (BMenuItem* item : fItems) {
        if (!item->IsSeparator() && item->Command() == command)
            return item;
    }
    return nullptr;
}

BMenuItem* BMenu::FindItem(const char* label) const
{
    for (BMenuItem* item : fItems) {
        // Separators have an empty label, so without the first test a search for "" could return
        // one. A null label matches nothing.
        if (!item->IsSeparator() && label != nullptr && strcmp(item->Label(), label) == 0)
            return item;
    }
    return nullptr;
}

BMenuItem* BMenu::FindMarked() const
{
    for (BMenuItem* item : fItems) {
        if (item->IsMarked())
            return item;
    }
    return nullptr;
}

void BMenu::SetTargetForItems(BLooper* target)
{
    for (BMenuItem* item : fItems)
        item->SetTarget(target);
}

void BMenu::ItemChanged(BMenuItem* item)
{
    int32 index = IndexOf(item);
    // An item disabled while highlighted loses the highlight, which belongs on choosable items
    // only.
    if (index == fHighlight && !IsChoosable(index))
        fHighlight = -1;
    Invalidate();
}

void BMenu::SetMenuWindow(kit::MenuWindow* window)
{
    // Called with the window as the menu opens and with nullptr as it goes, so each showing starts
    // with no highlight and no memory of earlier presses.
    fMenuWindow = window;
    fEntered = false;
    fPressedInside = false;
    fHighlight = -1;
}

// --- Layout ---

float BMenu::RowHeight(const BMenuItem* item) const
{
    return item->IsSeparator() ? kSeparatorHeight : LineHeight() + 2 * kItemPadding;
}

BRect BMenu::ItemFrame(int32 index) const
{
    if (index < 0 || index >= CountItems())
        return BRect();
    // Rows are stacked from 3, the border plus the inset. A BRect includes both its edges, hence
    // the -1 below: a first row 20 high runs from 3 to 22 and the next starts at 23.
    float top = kBorder + kInset;
    for (int32 i = 0; i < index; i++)
        top += RowHeight(fItems[size_t(i)]);
    BRect bounds = Bounds();
    return BRect(
        bounds.left + kBorder, top, bounds.right - kBorder, top + RowHeight(fItems[size_t(index)]) - 1);
}

int32 BMenu::ItemIndexAt(BPoint where) const
{
    for (int32 i = 0; i < CountItems(); i++) {
        if (ItemFrame(i).Contains(where))
            return i;
    }
    // The border and the inset belong to no item.
    return -1;
}

// A column for the tick, the labels, and the shortcuts lined up on the right.
void BMenu::GetPreferredSize(float* width, float* height)
{
    float labels = 0;
    float shortcuts = 0;
    float rows = 0;
    for (const BMenuItem* item : fItems) {
        labels = std::max(labels, StringWidth(item->Label()));
        shortcuts = std::max(shortcuts, StringWidth(item->ShortcutLabel().c_str()));
        rows += RowHeight(item);
    }
    // DrawItem starts the labels at this same offset, so the two must change together.
    float gutter = LineHeight() + 2;
    float gap = shortcuts > 0 ? kShortcutGapColumns * CharWidth() : 0;
    // The -1 turns a count of pixels into a BRect width, which is one less.
    if (width != nullptr)
        *width = std::ceil(2 * kBorder + gutter + labels + gap + shortcuts + kRightPadding) - 1;
    if (height != nullptr)
        *height = std::ceil(2 * (kBorder + kInset) + rows) - 1;
}

// --- Drawing ---

void BMenu::Draw(BRect)
{
    BRect bounds = Bounds();
    FillRect(bounds, kit::look::kPanel);
    SetHighColor(kit::look::kEdge);
    StrokeRect(bounds);
    for (int32 i = 0; i < CountItems(); i++)
        DrawItem(i);
}

void BMenu::DrawItem(int32 index)
{
    const BMenuItem* item = fItems[size_t(index)];
    BRect frame = ItemFrame(index);
    if (item->IsSeparator()) {
        float y = std::floor((frame.top + frame.bottom) / 2);
        FillRect(BRect(frame.left + 4, y, frame.right - 4, y), kit::look::kEdge);
        return;
    }
    bool highlighted = index == fHighlight;
    if (highlighted)
        FillRect(frame, kit::look::kFocus);
    rgb_color text = highlighted ? kit::look::kField
        : item->IsEnabled()      ? kit::look::kText
                                 : kit::look::kDisabledText;
    float lineHeight = LineHeight();
    if (item->IsMarked()) {
        // The tick is centred in its gutter and row: a line height of 20 gives a side of 12, in a
        // row of 26 that is 7 from the top, and 5 from the left of the 22 wide gutter.
        float side = std::max(7.0f, std::round(lineHeight * 0.6f));
        float top = frame.top + std::round((frame.Height() + 1 - side) / 2);
        float left = frame.left + std::round((lineHeight + 2 - side) / 2);
        kit::look::DrawTick(this, BRect(left, top, left + side - 1, top + side - 1), text);
    }
    font_height font;
    GetFontHeight(&font);
    float baseline = std::round(frame.top + kItemPadding + font.ascent);
    SetHighColor(text);
    DrawString(item->Label(), BPoint(frame.left + lineHeight + 2, baseline));
    std::string shortcut = item->ShortcutLabel();
    if (!shortcut.empty()) {
        float x = std::round(frame.right + 1 - kRightPadding - StringWidth(shortcut.c_str()));
        DrawString(shortcut.c_str(), BPoint(x, baseline));
    }
}

// --- Choosing ---

bool BMenu::IsChoosable(int32 index) const
{
    const BMenuItem* item = ItemAt(index);
    return item != nullptr && !item->IsSeparator() && item->IsEnabled();
}

void BMenu::Highlight(int32 index)
{
    // Callers pass whatever ItemIndexAt gave them; -1, a separator or a disabled item all clear
    // the highlight.
    if (!IsChoosable(index))
        index = -1;
    if (index == fHighlight)
        return;
    // Only the row that loses the highlight and the one that gains it are repainted.
    if (fHighlight >= 0)
        Invalidate(ItemFrame(fHighlight));
    fHighlight = index;
    if (index >= 0)
        Invalidate(ItemFrame(index));
}

// From the highlighted item to the next choosable one that way, round the end; from none, the first or the
// last.
void BMenu::StepHighlight(int32 direction)
{
    int32 count = CountItems();
    int32 index = fHighlight;
    // Trying each item at most once ends the loop when nothing is choosable. Adding count keeps
    // the remainder from going negative: up from item 0 of 5 is (0 - 1 + 5) % 5 = 4.
    for (int32 tried = 0; tried < count; tried++) {
        if (index < 0)
            index = direction > 0 ? 0 : count - 1;
        else
            index = (index + direction + count) % count;
        if (IsChoosable(index)) {
            Highlight(index);
            return;
        }
    }
}

void BMenu::ItemChosen(BMenuItem* item)
{
    item->Invoke();
}

void BMenu::Choose(int32 index)
{
    if (!IsChoosable(index))
        return;
    // The item is handed on before closing, because closing can delete a pop-up menu that destroys
    // itself, and its items with it. Nothing of the menu may be touched after Close, here or in
    // the callers.
    ItemChosen(fItems[size_t(index)]);
    Close();
}

void BMenu::Close()
{
    // The check keeps a second event from quitting a window that is already on its way out.
    if (fMenuWindow != nullptr && !fMenuWindow->IsClosing())
        fMenuWindow->Quit();
}

void BMenu::MouseDown(BPoint where)
{
    // The menu window passes on presses from anywhere, so one outside the bounds dismisses the
    // menu.
    if (!Bounds().Contains(where)) {
        Close();
        return;
    }
    fPressedInside = true;
    Highlight(ItemIndexAt(where));
}

void BMenu::MouseMoved(BPoint where, uint32, const BMessage*)
{
    bool inside = Bounds().Contains(where);
    // Once set, this stays set for the showing: from then on a release counts as a choice or a
    // dismissal.
    fEntered = fEntered || inside;
    Highlight(inside ? ItemIndexAt(where) : -1);
}

// The release of the press that opened the menu, before the pointer has come over it, keeps it open: the
// person clicked to open it and chooses with a click of its own.
void BMenu::MouseUp(BPoint where)
{
    bool pressedInside = fPressedInside;
    fPressedInside = false;
    if (Bounds().Contains(where)) {
        int32 index = ItemIndexAt(where);
        // A release on a separator, a disabled item or the border leaves the menu open.
        if (IsChoosable(index) && (fEntered || pressedInside))
            Choose(index);
        return;
    }
    if (fEntered || pressedInside)
        Close();
}

void BMenu::KeyDown(const char* bytes, int32 numBytes)
{
    if (numBytes != 1)
        return;
    switch (bytes[0]) {
    case B_UP_ARROW:
        StepHighlight(-1);
        break;
    case B_DOWN_ARROW:
        StepHighlight(1);
        break;
    case B_HOME:
        // With no highlight, StepHighlight starts from the end its direction implies, so this
        // lands on the first choosable item even when separators or disabled items come before it.
        Highlight(-1);
        StepHighlight(1);
        break;
    case B_END:
        Highlight(-1);
        StepHighlight(-1);
        break;
    case B_ENTER:
    case ' ':
        // With nothing highlighted the index is -1, which Choose ignores, so the menu stays open.
        Choose(fHighlight);
        break;
    case B_ESCAPE:
        Close();
        break;
    default:
        break;
    }
}
