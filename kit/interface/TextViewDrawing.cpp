// Painting a text view: only the lines, and the columns, that meet the update.

#include <TextView.h>

#include "LineGeometry.h"
#include "TextBuffer.h"
#include "WindowBackend.h"

#include <algorithm>
#include <cmath>

namespace {

const rgb_color kTextColor = make_color(0, 0, 0);
const rgb_color kSelectionColor = make_color(173, 200, 240);

} // namespace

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
            target->StrokeLine(BPoint(x, y), BPoint(x, y + fLineHeight - 1), kTextColor);
        }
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
    BPoint origin = VisibleOriginInWindow();
    float y = origin.y + float(LineTop(line) - ScrollTop());
    float x = origin.x + fTextRect.left - Bounds().left; // where column 0 lands in the window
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
