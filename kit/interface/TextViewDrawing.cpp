// Painting a text view: only the lines, and the columns, that meet the update.

#include <TextView.h>

#include <Look.h>

#include "LineGeometry.h"
#include "WindowBackend.h"

#include <algorithm>
#include <cmath>

void BTextView::InvalidateLines(int64 first, int64 last)
{
    if (Window() == nullptr || first > last)
        return;
    double visibleHeight = Frame().Height() + 1;
    double top = LineTop(first) - ScrollTop();
    double end = LineTop(last + 1) - ScrollTop();
    if (end <= 0 || top >= visibleHeight)
        return;
    float rowTop = float(std::floor(std::max(top, 0.0)));
    float rowBottom = float(std::ceil(std::min(end, visibleHeight))) - 1;
    InvalidateVisible(BRect(0, rowTop, Frame().Width(), rowBottom));
}

void BTextView::InvalidateRange(int64 start, int64 end)
{
    if (Window() == nullptr || start >= end)
        return;
    InvalidateLines(LineAt(start), LineAt(end));
}

// The area being drawn comes in window coordinates; relative to the bounds' left-top it is a small exact
// distance from the exact scroll offset, at any depth.
void BTextView::Draw(BRect)
{
    Settle();
    kit::DrawTarget* target = DrawingTarget();
    if (target != nullptr) {
        BRect area = DrawingArea();
        BPoint origin = VisibleOriginInWindow();
        double top = ScrollTop() + (double(area.top) - origin.y);
        double end = ScrollTop() + (double(area.bottom) + 1 - origin.y);
        float left = Bounds().left + (area.left - origin.x);
        float right = Bounds().left + (area.right - origin.x);
        kit::LineRange lines = Lines().Meeting(top, end, CountLines());
        for (int64 line = lines.first; line <= lines.last; line++)
            DrawLine(line, left, right);
        if (fEditable && fSelStart == fSelEnd && IsFocus()) {
            BPoint caret = PointAt(fSelEnd);
            float y = origin.y + float(LineTop(LineAt(fSelEnd)) - ScrollTop());
            float x = origin.x + caret.x - Bounds().left;
            target->StrokeLine(BPoint(x, y), BPoint(x, y + fLineHeight - 1), kit::look::kText);
        }
        DrawOverlays(target);
    }
    ContinueAutoScroll();
}

// Draws only the columns between `left` and `right`, so a long line costs no more than a short one. The
// decorations go first, the selection over them, the text over both.
void BTextView::DrawLine(int64 line, float left, float right)
{
    kit::DrawTarget* target = DrawingTarget();
    if (target == nullptr)
        return;
    float advance = fAdvance;
    float lineHeight = fLineHeight;
    BPoint origin = VisibleOriginInWindow();
    float y = origin.y + float(LineTop(line) - ScrollTop());
    float x = origin.x + fTextRect.left - Bounds().left; // where column 0 lands in the window
    int64 start = Doc().LineStart(line);
    int64 end = Doc().LineEnd(line);
    int64 length = end - start;
    std::string_view text;
    auto cells = [&](int64 from, int64 to, rgb_color color) {
        if (from < to)
            target->FillRect(
                BRect(x + float(from) * advance, y, x + float(to) * advance - 1, y + lineHeight - 1), color);
    };

    if (fDecorator != nullptr && length > 0) {
        text = Line(line);
        fDecorations.clear();
        fDecorator->DecorateLine(line, text, &fDecorations);
        for (const kit::TextDecorator::Decoration& decoration : fDecorations)
            cells(std::clamp<int64>(decoration.start, 0, length),
                std::clamp<int64>(decoration.end, 0, length), decoration.background);
    }

    int64 selStart = std::max(fSelStart, start);
    int64 selEnd = std::min(fSelEnd, end + (line + 1 < CountLines() ? 1 : 0));
    cells(selStart - start, selEnd - start, kit::look::kSelection);

    int64 firstColumn = std::clamp<int64>(int64(std::floor((left - fTextRect.left) / advance)), 0, length);
    int64 lastColumn = std::clamp<int64>(int64(std::ceil((right - fTextRect.left) / advance)) + 1, 0, length);
    if (firstColumn >= lastColumn)
        return;
    if (text.empty())
        text = Line(line);
    target->DrawString(text.data() + firstColumn, int32(lastColumn - firstColumn),
        BPoint(x + float(firstColumn) * advance, y + fAscent), kit::look::kText);
}

// Room for the decorations of a line is had now, so that drawing one asks for no memory.
void BTextView::SetDecorator(kit::TextDecorator* decorator)
{
    const size_t kDecorationsALine = 64;
    fDecorator = decorator;
    if (decorator != nullptr && fDecorations.capacity() < kDecorationsALine)
        fDecorations.reserve(kDecorationsALine);
    Invalidate();
}
