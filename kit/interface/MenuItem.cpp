/*
 * Holds a menu item's label, state and shortcut, and sends its message when invoked. Setters
 * report through Changed to the menu the item is in, if any, which repaints and drops a highlight
 * that no longer fits.
 */
#include <MenuItem.h>

#include <InterfaceDefs.h>
#include <Menu.h>
#include <Message.h>

#include <cctype>

BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers)
    : BInvoker(message, nullptr)
    , fLabel(label != nullptr ? label : "")
    , fShortcut(shortcut)
    , fModifiers(modifiers)
{
}

BMenuItem::~BMenuItem() = default;

void BMenuItem::Changed()
{
    if (fMenu != nullptr)
        fMenu->ItemChanged(this);
}

void BMenuItem::SetLabel(const char* label)
{
    fLabel = label != nullptr ? label : "";
    Changed();
}

void BMenuItem::SetEnabled(bool enabled)
{
    if (enabled == fEnabled)
        return;
    fEnabled = enabled;
    Changed();
}

void BMenuItem::SetMarked(bool marked)
{
    if (marked == fMarked)
        return;
    fMarked = marked;
    Changed();
}

char BMenuItem::Shortcut(uint32* modifiers) const
{
    if (modifiers != nullptr)
        *modifiers = fModifiers;
    return fShortcut;
}

void BMenuItem::SetShortcut(char shortcut, uint32 modifiers)
{
    fShortcut = shortcut;
    fModifiers = modifiers;
    Changed();
}

std::string BMenuItem::ShortcutLabel() const
{
    // Zero stands for no shortcut. Otherwise 's' with B_SHIFT_KEY gives "Ctrl+Shift+S".
    if (fShortcut == 0)
        return std::string();
    std::string label = "Ctrl+";
    if ((fModifiers & B_SHIFT_KEY) != 0)
        label += "Shift+";
    if ((fModifiers & B_OPTION_KEY) != 0)
        label += "Alt+";
    // The cast matters because toupper is undefined for a negative char.
    label += char(std::toupper(static_cast<unsigned char>(fShortcut)));
    return label;
}

status_t BMenuItem::Invoke(BMessage* message)
{
    BMessage* model = message != nullptr ? message : Message();
    if (model == nullptr)
        return B_BAD_VALUE;
    // The index goes into a copy, so the item's own message is not altered and a later Invoke
    // works out the index afresh. An "index" the message already has is kept.
    BMessage copy(*model);
    if (fMenu != nullptr && !copy.HasField("index"))
        copy.AddInt32("index", fMenu->IndexOf(this));
    return BInvoker::Invoke(&copy);
}

BSeparatorItem::BSeparatorItem()
    : BMenuItem("", nullptr)
{
    BMenuItem::SetEnabled(false);
}

BSeparatorItem::~BSeparatorItem() = default;
