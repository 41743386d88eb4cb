/*
 * Draws a push button and turns mouse and key input into Invoke. A primary press starts tracking,
 * moves while tracking only switch the pressed look, and the release invokes if it lands inside.
 * Which button is the default is known both here and in the window, so MakeDefault and
 * AttachedToWindow bring the two into agreement.
 */
#include <Button.h>

#include <Message.h>
#include <Window.h>

#include <algorithm>
#include <cmath>

namespace {

// Room around the label: a button is a line of text and this much on each side.
const float kHorizontalPadding = 12;
const float kVerticalPadding = 4;
const float kMinimumColumns = 8;

} // namespace

BButton::BButton(
    BRect frame, const char* name, const char* label, BMessage* message, uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags)
{
    SetViewColor(kit::look::kPanel);
}

BButton::~BButton() = default;

// Before the button is attached only the flag is kept; the window learns of it on attaching.
void BButton::MakeDefault(bool isDefault)
{
    if (isDefault == fDefault)
        return;
    fDefault = isDefault;
    Invalidate();
    BWindow* window = Window();
    if (window == nullptr)
        return;
    // The flag is already changed here, so a call back into MakeDefault with the same value ends
    // at its first test. A button the window has already replaced clears only its own flag.
    if (isDefault && window->DefaultButton() != this)
        window->SetDefaultButton(this);
    else if (!isDefault && window->DefaultButton() == this)
        window->SetDefaultButton(nullptr);
}

void BButton::AttachedToWindow()
{
    if (fDefault && Window()->DefaultButton() != this)
        Window()->SetDefaultButton(this);
}

void BButton::Draw(BRect)
{
    BRect bounds = Bounds();
    FillRect(bounds, fPressed ? kit::look::kPressed : kit::look::kPanel);
    SetHighColor(kit::look::kEdge);
    StrokeRect(bounds);
    if (fDefault) {
        SetHighColor(kit::look::kText);
        StrokeRect(bounds.InsetByCopy(1, 1));
    }
    if (IsFocus()) {
        SetHighColor(kit::look::kFocus);
        // The edge is at inset 0, the default ring at 1 and the focus ring at 3, so all three can
        // show at once.
        StrokeRect(bounds.InsetByCopy(3, 3));
    }
    font_height font;
    GetFontHeight(&font);
    float textWidth = StringWidth(Label());
    // Width() is one less than the pixels covered: at Width() 99 a label 40 wide starts (100 - 40)
    // / 2 = 30 in. A label too wide starts at the left edge.
    float x = bounds.left + std::max(0.0f, (bounds.Width() + 1 - textWidth) / 2);
    float y = bounds.top + std::max(0.0f, (bounds.Height() + 1 - LineHeight()) / 2) + font.ascent;
    SetHighColor(IsEnabled() ? kit::look::kText : kit::look::kDisabledText);
    DrawString(Label(), BPoint(std::round(x), std::round(y)));
}

void BButton::SetPressed(bool pressed)
{
    if (pressed == fPressed)
        return;
    fPressed = pressed;
    Invalidate();
}

void BButton::MouseDown(BPoint)
{
    if (!IsEnabled())
        return;
    BMessage* message = Window()->CurrentMessage();
    // A message without "buttons" counts as a primary press.
    if (message != nullptr
        && (message->GetInt32("buttons", B_PRIMARY_MOUSE_BUTTON) & B_PRIMARY_MOUSE_BUTTON) == 0)
        return;
    fTracking = true;
    SetPressed(true);
}

void BButton::MouseMoved(BPoint where, uint32, const BMessage*)
{
    if (fTracking)
        SetPressed(Bounds().Contains(where));
}

// Released away from the button, nothing happens: the way a person takes back a press.
void BButton::MouseUp(BPoint where)
{
    if (!fTracking)
        return;
    fTracking = false;
    SetPressed(false);
    if (Bounds().Contains(where))
        Invoke();
}

void BButton::KeyDown(const char* bytes, int32 numBytes)
{
    if (numBytes == 1 && (bytes[0] == ' ' || bytes[0] == B_ENTER) && IsEnabled()) {
        Invoke();
        return;
    }
    BControl::KeyDown(bytes, numBytes);
}

void BButton::GetPreferredSize(float* width, float* height)
{
    float textWidth = std::max(StringWidth(Label()), kMinimumColumns * CharWidth());
    // With characters 7 wide, a label of 14 is raised to 56; 56 + 24 - 1 gives a width of 79,
    // which is 80 pixels.
    if (width != nullptr)
        *width = std::ceil(textWidth + 2 * kHorizontalPadding) - 1;
    if (height != nullptr)
        *height = LineHeight() + 2 * kVerticalPadding - 1;
}
