// What the window does with a key before the focus view sees it: shortcuts, moving the focus with Tab, and
// Return for the default button.

#include <Window.h>

#include <AppDefs.h>
#include <Button.h>
#include <Message.h>
#include <View.h>

#include "Modifiers.h"

#include <cctype>
#include <vector>

namespace {

const uint32 kShortcutModifiers = B_SHIFT_KEY | B_COMMAND_KEY | B_OPTION_KEY;

// Ctrl arrives as both bits; a shortcut may name either.
uint32 Normalized(uint32 modifiers)
{
    if (kit::HasControl(int32(modifiers)))
        modifiers |= B_COMMAND_KEY;
    // Bits outside kShortcutModifiers are dropped, so they can neither block a match nor tell two
    // shortcuts apart.
    return modifiers & kShortcutModifiers;
}

uint32 NormalizedKey(uint32 key)
{
    // Only ASCII is folded, so 'S' (0x53) becomes 's' (0x73) while larger key codes pass
    // unchanged.
    return key < 0x80 ? uint32(std::tolower(int(key))) : key;
}

// The shortcut key a key press is: its function key, or its single byte (ASCII letters folded).
uint32 PressedKey(const BMessage* message)
{
    const char* bytes = message->FindString("bytes");
    if (bytes == nullptr || bytes[0] == '\0')
        return 0;
    if (bytes[0] == B_FUNCTION_KEY)
        return FunctionKeyShortcut(message->GetInt32("key", 0));
    // A multi-byte UTF-8 character gives 0, which HandleShortcut takes as no shortcut key.
    if (bytes[1] != '\0' || uint8(bytes[0]) >= 0x80)
        return 0;
    return NormalizedKey(uint8(bytes[0]));
}

// Walks depth first, a parent before its children, so the order of the view tree is the Tab order.
void CollectNavigable(BView* view, std::vector<BView*>* out)
{
    if (view == nullptr)
        return;
    if ((view->Flags() & B_NAVIGABLE) != 0)
        out->push_back(view);
    for (int32 i = 0; i < view->CountChildren(); i++)
        CollectNavigable(view->ChildAt(i), out);
}

} // namespace

void BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target)
{
    // Removing first keeps at most one entry for a key and modifier pair, so the latest wins. The
    // window then owns the message, but only borrows the target.
    RemoveShortcut(key, modifiers);
    fShortcuts.push_back(
        Shortcut { NormalizedKey(key), Normalized(modifiers), std::unique_ptr<BMessage>(message), target });
}

void BWindow::RemoveShortcut(uint32 key, uint32 modifiers)
{
    key = NormalizedKey(key);
    modifiers = Normalized(modifiers);
    std::erase_if(fShortcuts,
        [&](const Shortcut& shortcut) { return shortcut.key == key && shortcut.modifiers == modifiers; });
}

bool BWindow::HasShortcut(uint32 key, uint32 modifiers) const
{
    key = NormalizedKey(key);
    modifiers = Normalized(modifiers);
    for (const Shortcut& shortcut : fShortcuts) {
        if (shortcut.key == key && shortcut.modifiers == modifiers)
            return true;
    }
    return false;
}

bool BWindow::HandleShortcut(BMessage* message)
{
    uint32 key = PressedKey(message);
    uint32 modifiers = Normalized(uint32(kit::ModifiersOf(message)));
    if (key == 0)
        return false;
    for (const Shortcut& shortcut : fShortcuts) {
        if (shortcut.key != key || shortcut.modifiers != modifiers)
            continue;
        // A shortcut without a message still uses up the key, so the focus view does not see it.
        if (shortcut.message == nullptr)
            return true;
        // The stored message stays without "when", ready for the next press.
        BMessage copy(*shortcut.message);
        copy.AddInt64("when", system_time());
        // A target is called directly, before this returns, and may change fShortcuts meanwhile;
        // hence the loop ends here without touching the entry again.
        if (shortcut.target != nullptr)
            shortcut.target->MessageReceived(&copy);
        else
            PostMessage(&copy);
        return true;
    }
    return false;
}

bool BWindow::HandleNavigation(BMessage* message)
{
    const char* bytes = message->FindString("bytes");
    uint32 modifiers = Normalized(uint32(kit::ModifiersOf(message)));
    // The bytes can be read unchecked because RouteKey has already turned away null and empty
    // strings.
    if (bytes[0] != B_TAB || bytes[1] != '\0' || (modifiers & ~uint32(B_SHIFT_KEY)) != 0)
        return false;
    // A focused view that is not navigable keeps Tab for itself, as an ordinary key.
    if (fFocus != nullptr && (fFocus->Flags() & B_NAVIGABLE) == 0)
        return false;
    std::vector<BView*> views;
    CollectNavigable(fTopView, &views);
    if (views.empty())
        return false;
    bool backward = (modifiers & B_SHIFT_KEY) != 0;
    size_t count = views.size();
    // Used when no collected view has the focus: Tab starts at the first, Shift-Tab at the last.
    size_t next = backward ? count - 1 : 0;
    for (size_t i = 0; i < count; i++) {
        if (views[i] == fFocus)
            next = backward ? (i + count - 1) % count : (i + 1) % count;
    }
    views[next]->MakeFocus(true);
    return true;
}

bool BWindow::HandleDefaultButton(BMessage* message)
{
    const char* bytes = message->FindString("bytes");
    uint32 modifiers = Normalized(uint32(kit::ModifiersOf(message)));
    if (bytes[0] != B_ENTER || bytes[1] != '\0' || modifiers != 0 || fDefaultButton == nullptr)
        return false;
    // A focused button gets Return through its own KeyDown instead of the default button.
    if (fFocus != nullptr && dynamic_cast<BButton*>(fFocus) != nullptr)
        return false;
    // A disabled default button still swallows Return.
    if (!fDefaultButton->IsEnabled())
        return true;
    fDefaultButton->Invoke();
    return true;
}

void BWindow::SetDefaultButton(BButton* button)
{
    if (button == fDefaultButton)
        return;
    BButton* old = fDefaultButton;
    // Set before either button is told, so code reached from MakeDefault already sees the new
    // default.
    fDefaultButton = button;
    if (old != nullptr)
        old->MakeDefault(false);
    if (button != nullptr)
        button->MakeDefault(true);
}
