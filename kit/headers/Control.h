#pragma once

// BControl: a view a person operates (a button, a check box, a text field), with a label, a value, and a
// message it sends when used. Until a target is set, the message goes to the control's window.
//
// Controls are B_NAVIGABLE by default: Tab reaches them.
//
// Threads: as BView; once attached, only the window's thread, with the window locked.

#include <Invoker.h>
#include <Look.h>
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
