/*
 * Draws text of one or more lines from the view's left edge, centred vertically as a block.
 * Drawing and measuring split the text through the same helper, so both see the same lines.
 */
#include <StringView.h>

#include <Control.h>

#include <algorithm>
#include <cmath>
#include <string_view>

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

namespace {

// The text's lines, "\n" apart.
template <typename Visit> void ForEachLine(const std::string& text, Visit visit)
{
    size_t from = 0;
    while (true) {
        size_t end = text.find('\n', from);
        visit(std::string_view(text).substr(from, end == std::string::npos ? std::string::npos : end - from));
        if (end == std::string::npos)
            return;
        // After a trailing "\n" this equals the text's size, and the next round visits an empty
        // last line: "a\n" is two lines.
        from = end + 1;
    }
}

} // namespace

void BStringView::Draw(BRect)
{
    BRect bounds = Bounds();
    font_height font;
    GetFontHeight(&font);
    float lineHeight = LineHeight();
    float height = float(std::count(fText.begin(), fText.end(), '\n') + 1) * lineHeight;
    // Height() is one less than the pixels covered: with 30 pixels and two lines of 12, 3 stay
    // free above. Taller text starts at the top and overflows below.
    float y = bounds.top + std::max(0.0f, (bounds.Height() + 1 - height) / 2) + font.ascent;
    SetHighColor(kit::look::kText);
    ForEachLine(fText, [&](std::string_view line) {
        DrawString(line.data(), int32(line.size()), BPoint(bounds.left, std::round(y)));
        y += lineHeight;
    });
}

void BStringView::GetPreferredSize(float* width, float* height)
{
    float widest = 0;
    int32 lines = 0;
    ForEachLine(fText, [&](std::string_view line) {
        widest = std::max(widest, StringWidth(line.data(), int32(line.size())));
        lines++;
    });
    // A widest line of 40.3 needs 41 pixels, so the width is 40; empty text gives 0.
    if (width != nullptr)
        *width = std::max(0.0f, std::ceil(widest) - 1);
    if (height != nullptr)
        *height = float(lines) * LineHeight() - 1;
}
