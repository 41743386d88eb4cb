// Painting a text view: only the lines, and the columns, that meet the update.

#include <TextView.h>

#include "TextBuffer.h"
#include "WindowBackend.h"

#include <algorithm>
#include <cmath>

namespace {

const rgb_color kTextColor = make_color(0, 0, 0);
const rgb_color kSelectionColor = make_color(173, 200, 240);

} // namespace

// Widened by the rounding of the float bounds, which far down a long log is a few pixels.
void BTextView::InvalidateLines(int64 first, int64 last)
{
    if (Window() == nullptr || first > last)
        return;
    BRect visible = Bounds();
    double visibleHeight = Frame().Height() + 1;
    double top = LineTop(first) - double(fScrollTop);
    double bottom = LineTop(last + 1) - 1 - double(fScrollTop);
    if (bottom < 0 || top >= visibleHeight)
        return;
    float slack = float(RoundingSlack());
    float relTop = float(std::max(top, 0.0)) - slack;
    float relBottom = float(std::min(bottom, visibleHeight - 1)) + slack;
    Invalidate(BRect(visible.left, visible.top + relTop, visible.right, visible.top + relBottom) & visible);
}

void BTextView::InvalidateRange(int64 start, int64 end)
{
    if (Window() == nullptr || start >= end)
        return;
    InvalidateLines(LineAt(start), LineAt(end));
}

// The update rect comes in view coordinates, rounded like the bounds; it is taken relative to the bounds'
// top, widened by that rounding, and the lines are placed from the exact scroll offset.
void BTextView::Draw(BRect updateRect)
{
    Settle();
    BRect visible = Bounds();
    float lineHeight = fLineHeight;
    double slack = RoundingSlack();
    double top = TextY(updateRect.top) - fTextRect.top - slack;
    double bottom = TextY(updateRect.bottom) - fTextRect.top + slack;
    kit::LineRange lines = kit::VisibleLines(top, bottom, lineHeight, CountLines());
    for (int64 line = lines.first; line <= lines.last; line++)
        DrawLine(line, updateRect.left, updateRect.right);

    kit::DrawTarget* target = DrawingTarget();
    if (target != nullptr && fEditable && fSelStart == fSelEnd && IsFocus()) {
        BPoint caret = PointAt(fSelEnd);
        BPoint origin = ConvertToWindow(visible.LeftTop());
        float y = origin.y + float(LineTop(LineAt(fSelEnd)) - double(fScrollTop));
        float x = origin.x + caret.x - visible.left;
        target->StrokeLine(BPoint(x, y), BPoint(x, y + lineHeight - 1), kTextColor);
    }
    ContinueAutoScroll();
}

// Draws only the columns between `left` and `right`, so a long line costs no more than a short one.
void BTextView::DrawLine(int64 line, float left, float right)
{
    kit::DrawTarget* target = DrawingTarget();
    if (target == nullptr)
        return;
    float advance = fAdvance;
    float lineHeight = fLineHeight;
    BRect visible = Bounds();
    BPoint origin = ConvertToWindow(visible.LeftTop());
    float y = origin.y + float(LineTop(line) - double(fScrollTop));
    float x = origin.x + fTextRect.left - visible.left; // where column 0 lands in the window
    int64 start = fBuffer->LineStart(line);
    int64 end = fBuffer->LineEnd(line);

    int64 selStart = std::max(fSelStart, start);
    int64 selEnd = std::min(fSelEnd, end + (line + 1 < CountLines() ? 1 : 0));
    if (selStart < selEnd) {
        float x0 = x + float(selStart - start) * advance;
        float x1 = x + float(selEnd - start) * advance - 1;
        target->FillRect(BRect(x0, y, x1, y + lineHeight - 1), kSelectionColor);
    }

    int64 length = end - start;
    int64 firstColumn = std::clamp<int64>(int64(std::floor((left - fTextRect.left) / advance)), 0, length);
    int64 lastColumn = std::clamp<int64>(int64(std::ceil((right - fTextRect.left) / advance)) + 1, 0, length);
    if (firstColumn >= lastColumn)
        return;
    std::string_view text = Line(line);
    target->DrawString(text.data() + firstColumn, int32(lastColumn - firstColumn),
        BPoint(x + float(firstColumn) * advance, y + fAscent), kTextColor);
}
