/*
 * Keeps the label, value and enabled state that controls share, invalidating the view when they
 * change, and posts the control's message with the current value added.
 */
#include <Control.h>

#include <Message.h>
#include <Window.h>

BControl::BControl(
    BRect frame, const char* name, const char* label, BMessage* message, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags)
    , BInvoker(message, nullptr)
    , fLabel(label != nullptr ? label : "")
{
}

BControl::~BControl() = default;

void BControl::SetLabel(const char* label)
{
    fLabel = label != nullptr ? label : "";
    Invalidate();
}

void BControl::SetValue(int32 value)
{
    if (value == fValue)
        return;
    fValue = value;
    Invalidate();
}

void BControl::SetEnabled(bool enabled)
{
    if (enabled == fEnabled)
        return;
    fEnabled = enabled;
    // A disabled control gives up the focus, so keys no longer go to it.
    if (!enabled && IsFocus())
        MakeFocus(false);
    Invalidate();
}

status_t BControl::Invoke(BMessage* message)
{
    BMessage* model = message != nullptr ? message : Message();
    // Without a target of its own the control reports to its window; detached, it has neither and
    // the call fails.
    BLooper* target = Target() != nullptr ? static_cast<BLooper*>(Target()) : Window();
    if (model == nullptr || target == nullptr)
        return B_BAD_VALUE;
    BMessage copy(*model);
    copy.AddInt64("when", system_time());
    copy.AddInt32("be:value", fValue);
    return target->PostMessage(&copy);
}
