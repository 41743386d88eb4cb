#pragma once

// BControl: a view a person operates (a button, a check box, a text field), with a label, a value, and a
// message it sends when used. Until a target is set, the message goes to the control's window.
//
// Controls are B_NAVIGABLE by default: Tab reaches them.
//
// Threads: as BView; once attached, only the window's thread, with the window locked.

#include <Invoker.h>
#include <View.h>

#include <string>

enum : int32 { B_CONTROL_OFF = 0, B_CONTROL_ON = 1 };

class BControl : public BView, public BInvoker {
public:
    BControl(BRect frame, const char* name, const char* label, BMessage* message, uint32 resizingMode,
        uint32 flags);
    ~BControl() override;

    virtual void SetLabel(const char* label);
    const char* Label() const { return fLabel.c_str(); }
    virtual void SetValue(int32 value);
    int32 Value() const { return fValue; }
    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const { return fEnabled; }

    // Adds "be:value" and sends to the target, or to the window when none was set.
    status_t Invoke(BMessage* message = nullptr) override;

    bool AcceptsFocus() const override { return fEnabled && (Flags() & B_NAVIGABLE) != 0; }

private:
    std::string fLabel;
    int32 fValue = 0;
    bool fEnabled = true;
};

// The kit's one look, shared by the drawing of its controls, menus and scroll bars.
namespace kit::look {
const rgb_color kPanel = make_color(232, 232, 232);
const rgb_color kPressed = make_color(184, 184, 184);
const rgb_color kEdge = make_color(128, 128, 128);
const rgb_color kText = make_color(0, 0, 0);
const rgb_color kDisabledText = make_color(150, 150, 150);
const rgb_color kField = make_color(255, 255, 255);
const rgb_color kFocus = make_color(60, 110, 200);
const rgb_color kSelection = make_color(173, 200, 240);

// A check mark in the box: down to the bottom third, then up to the far corner, two units thick. A check
// box and a menu item draw the same one.
void DrawTick(BView* view, BRect box, rgb_color color);
} // namespace kit::look
