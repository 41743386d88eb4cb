/*
 * Shows one line of text at the left edge, centered vertically, and asks for a redraw only when
 * SetText brings a different string; null text counts as empty.
 */
#include <StringView.h>

#include <Control.h>

#include <algorithm>
#include <cmath>

BStringView::BStringView(BRect frame, const char* name, const char* text, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags)
    , fText(text != nullptr ? text : "")
{
    SetViewColor(kit::look::kPanel);
}

BStringView::~BStringView() = default;

void BStringView::SetText(const char* text)
{
    std::string value = text != nullptr ? text : "";
    if (value == fText)
        return;
    fText = std::move(value);
    Invalidate();
}

void BStringView::Draw(BRect)
{
    BRect bounds = Bounds();
    font_height font;
    GetFontHeight(&font);
    // A view shorter than the line starts it at the top instead of above it.
    float y = bounds.top + std::max(0.0f, (bounds.Height() + 1 - LineHeight()) / 2) + font.ascent;
    SetHighColor(kit::look::kText);
    DrawString(fText.c_str(), BPoint(bounds.left, std::round(y)));
}

void BStringView::GetPreferredSize(float* width, float* height)
{
    // A frame's width is one less than the pixels it covers, hence the - 1; empty text gives 0,
    // not -1.
    if (width != nullptr)
        *width = std::max(0.0f, std::ceil(StringWidth(fText.c_str())) - 1);
    if (height != nullptr)
        *height = LineHeight() - 1;
}
