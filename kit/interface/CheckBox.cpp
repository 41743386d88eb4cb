/*
 * Draws a box with a label beside it and flips its value on a click or the space bar. A press
 * starts tracking, moves keep the pressed look in step with the pointer, and a release inside the
 * bounds toggles; the label is as good a place to click as the box.
 */
#include <CheckBox.h>

#include <Message.h>
#include <Window.h>

#include <algorithm>
#include <cmath>

namespace {

const float kGap = 5; // between the box and the label

} // namespace

BCheckBox::BCheckBox(
    BRect frame, const char* name, const char* label, BMessage* message, uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags)
{
    SetViewColor(kit::look::kPanel);
}

BCheckBox::~BCheckBox() = default;

void BCheckBox::Draw(BRect)
{
    BRect bounds = Bounds();
    float lineHeight = LineHeight();
    // The box is four fifths of the line height, at least 7: a line of 15 gives 12 pixels, from
    // left + 1 to left + 12 inclusive.
    float side = std::max(7.0f, std::round(lineHeight * 0.8f));
    float top = bounds.top + std::round((bounds.Height() + 1 - side) / 2);
    BRect box(bounds.left + 1, top, bounds.left + side, top + side - 1);
    FillRect(box, fPressed ? kit::look::kPressed : kit::look::kField);
    SetHighColor(kit::look::kEdge);
    StrokeRect(box);
    if (Value() == B_CONTROL_ON)
        kit::look::DrawTick(
            this, box.InsetByCopy(2, 2), IsEnabled() ? kit::look::kText : kit::look::kDisabledText);
    font_height font;
    GetFontHeight(&font);
    float x = box.right + kGap;
    float y = bounds.top + std::max(0.0f, (bounds.Height() + 1 - lineHeight) / 2) + font.ascent;
    SetHighColor(IsEnabled() ? kit::look::kText : kit::look::kDisabledText);
    DrawString(Label(), BPoint(x, std::round(y)));
    if (IsFocus()) {
        SetHighColor(kit::look::kFocus);
        float underline = std::round(y + font.descent);
        StrokeLine(BPoint(x, underline), BPoint(x + StringWidth(Label()) - 1, underline));
    }
}

void BCheckBox::Toggle()
{
    // The value changes before Invoke, so the message sent carries the new state.
    SetValue(Value() == B_CONTROL_ON ? B_CONTROL_OFF : B_CONTROL_ON);
    Invoke();
}

void BCheckBox::MouseDown(BPoint)
{
    if (!IsEnabled())
        return;
    fTracking = true;
    fPressed = true;
    Invalidate();
}

void BCheckBox::MouseMoved(BPoint where, uint32, const BMessage*)
{
    // Goes on only when the look and the pointer disagree, so the flip below makes them agree and
    // a move that changes nothing draws nothing.
    if (!fTracking || fPressed == Bounds().Contains(where))
        return;
    fPressed = !fPressed;
    Invalidate();
}

void BCheckBox::MouseUp(BPoint where)
{
    if (!fTracking)
        return;
    fTracking = false;
    fPressed = false;
    Invalidate();
    if (Bounds().Contains(where))
        Toggle();
}

void BCheckBox::KeyDown(const char* bytes, int32 numBytes)
{
    if (numBytes == 1 && bytes[0] == ' ' && IsEnabled()) {
        Toggle();
        return;
    }
    BControl::KeyDown(bytes, numBytes);
}

void BCheckBox::GetPreferredSize(float* width, float* height)
{
    float lineHeight = LineHeight();
    float side = std::max(7.0f, std::round(lineHeight * 0.8f));
    // The leading 1 is the box's offset from the left edge. A side of 12 and a label of 40 give 1
    // + 12 + 5 + 40 - 1 = 57.
    if (width != nullptr)
        *width = std::ceil(1 + side + kGap + StringWidth(Label())) - 1;
    if (height != nullptr)
        *height = lineHeight + 4 - 1;
}
