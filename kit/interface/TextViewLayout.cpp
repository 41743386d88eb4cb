// Where a text view's text lies, how far it scrolls, and the scroll bars that show it.

#include <TextView.h>

#include <ScrollBar.h>
#include <Window.h>

#include "TextBuffer.h"

#include <algorithm>
#include <cmath>

void BTextView::MakeEditable(bool editable)
{
    fEditable = editable;
}

void BTextView::MakeSelectable(bool selectable)
{
    fSelectable = selectable;
    if (!selectable)
        SetSelection(fSelEnd, fSelEnd);
}

void BTextView::MakeResizable(bool resizable, BView*)
{
    fResizable = resizable;
    UpdateScrollBars();
}

void BTextView::SetTextRect(BRect rect)
{
    fTextRect = rect;
    UpdateScrollBars();
    Invalidate();
}

BRect BTextView::TextRect() const
{
    return BRect(fTextRect.left, fTextRect.top, fTextRect.left + TextWidth() - 1,
        std::max(fTextRect.bottom, fTextRect.top + TextHeight() - 1));
}

// Wide enough for the longest line and a caret after it.
float BTextView::TextWidth() const
{
    float given = fTextRect.Width() + 1;
    if (!fResizable)
        return given;
    return std::max(given, float(LongestLineLength() + 1) * fAdvance);
}

float BTextView::TextHeight() const
{
    return float(CountLines()) * fLineHeight;
}

float BTextView::LineHeight(int32) const
{
    return fLineHeight;
}

void BTextView::RefreshFont()
{
    font_height font;
    GetFontHeight(&font);
    fLineHeight = BView::LineHeight();
    fAdvance = BView::CharWidth();
    fAscent = font.ascent;
}

float BTextView::MaxScrollX() const
{
    return std::max(0.0f, fTextRect.left + TextWidth() - (Bounds().Width() + 1));
}

double BTextView::MaxScrollY() const
{
    return std::max(0.0, LineTop(CountLines()) - (Bounds().Height() + 1));
}

// Constant time: everything comes from counts the buffer keeps up to date. Before the view is attached
// the ranges its creator gave stand.
void BTextView::UpdateScrollBars()
{
    if (Window() == nullptr)
        return;
    float visibleWidth = Bounds().Width() + 1;
    float visibleHeight = Bounds().Height() + 1;
    BScrollBar* vertical = ScrollBar(B_VERTICAL);
    BarSource verticalSource { LineTop(CountLines()), visibleHeight, fTextRect.top, vertical };
    if (vertical != nullptr && verticalSource != fVerticalSource) {
        fVerticalSource = verticalSource;
        double extent = verticalSource.extent;
        vertical->TargetChanged(float(MaxScrollY()),
            float(visibleHeight / std::max<double>(visibleHeight, extent)), fLineHeight,
            std::max(fLineHeight, visibleHeight - fLineHeight));
    }
    BScrollBar* horizontal = ScrollBar(B_HORIZONTAL);
    BarSource horizontalSource { fTextRect.left + TextWidth(), visibleWidth, fTextRect.left, horizontal };
    if (horizontal != nullptr && horizontalSource != fHorizontalSource) {
        fHorizontalSource = horizontalSource;
        float extent = float(horizontalSource.extent);
        horizontal->TargetChanged(MaxScrollX(), visibleWidth / std::max(visibleWidth, extent), fAdvance,
            std::max(fAdvance, visibleWidth - fAdvance));
    }
}

void BTextView::ScrollTo(BPoint where)
{
    int64 top = std::llround(where.y);
    bool moved = top != fScrollTop;
    fScrollTop = top;
    if (where == Bounds().LeftTop()) {
        if (moved)
            Invalidate();
        return;
    }
    BView::ScrollTo(where);
}

// Scrolls to an exact offset: the float handed on to the base and the scroll bars may round it.
void BTextView::ScrollToClamped(float x, double top)
{
    x = std::clamp(std::round(x), 0.0f, MaxScrollX());
    int64 exactTop = std::llround(std::clamp(std::round(top), 0.0, MaxScrollY()));
    bool moved = exactTop != fScrollTop;
    fScrollTop = exactTop;
    BPoint where(x, float(exactTop));
    if (where == Bounds().LeftTop()) {
        if (moved)
            Invalidate();
        return;
    }
    BView::ScrollTo(where);
}

void BTextView::SetFollowing(bool following)
{
    fFollowing = following;
    if (following)
        ScrollToClamped(Bounds().left, MaxScrollY());
}

void BTextView::ScrollToOffset(int64 offset)
{
    BRect visible = Bounds();
    double visibleHeight = visible.Height() + 1;
    offset = std::clamp<int64>(offset, 0, TextLength());
    int64 line = LineAt(offset);
    double lineTop = LineTop(line);
    double top = double(fScrollTop);
    if (lineTop < top)
        top = lineTop;
    else if (lineTop + fLineHeight > top + visibleHeight)
        top = lineTop + fLineHeight - visibleHeight;

    float x = visible.left;
    float column = fTextRect.left + float(offset - fBuffer->LineStart(line)) * fAdvance;
    if (column < visible.left)
        x = column;
    else if (column + fAdvance - 1 > visible.right)
        x = column + fAdvance - 1 - visible.Width();
    if (x != visible.left || top != double(fScrollTop))
        ScrollToClamped(x, top);
}

void BTextView::ScrollToSelection()
{
    ScrollToOffset(fSelEnd);
}

void BTextView::AttachedToWindow()
{
    RefreshFont();
    UpdateScrollBars();
}

void BTextView::DetachedFromWindow()
{
    RefreshFont();
}

void BTextView::FrameResized(float, float)
{
    UpdateScrollBars();
}
