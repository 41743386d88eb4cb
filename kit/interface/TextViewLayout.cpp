// Where a text view's text lies, how far it scrolls, the scroll bars that show it, and following the end.

#include <TextView.h>

#include <ScrollBar.h>
#include <Window.h>

#include "ColumnLanding.h"
#include "LineGeometry.h"
#include "ViewAccess.h"

#include <algorithm>
#include <cmath>

void BTextView::MakeEditable(bool editable)
{
    Settle();
    fEditable = editable;
    UpdateScrollBars();
    ExtentChanged();
}

void BTextView::MakeSelectable(bool selectable)
{
    Settle();
    fSelectable = selectable;
    if (!selectable)
        SetSelection(fSelEnd, fSelEnd);
}

void BTextView::MakeResizable(bool resizable, BView*)
{
    Settle();
    fResizable = resizable;
    UpdateScrollBars();
    ExtentChanged();
}

void BTextView::SetTextRect(BRect rect)
{
    Settle();
    fTextRect = rect;
    UpdateScrollBars();
    Invalidate();
    ExtentChanged();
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
    return float(ShownLines()) * fLineHeight;
}

// Not editable, there is no insertion point to show on the empty line after a final "\n": a log scrolled to
// its end has its newest line at the bottom edge, not a blank row.
int64 BTextView::ShownLines() const
{
    int64 lines = CountLines();
    if (!fEditable && lines > 1 && Doc().LineLength(lines - 1) == 0)
        lines--;
    return lines;
}

float BTextView::LineHeight(int32) const
{
    return fLineHeight;
}

void BTextView::SetFontSize(float size)
{
    if (size <= 0 || size == FontSize())
        return;
    int64 topLine = Lines().LineAt(ScrollTop());
    float leftColumn = std::round((Bounds().left - fTextRect.left) / fAdvance);
    bool following = fFollowing;
    BView::SetFontSize(size);
    RefreshFont();
    UpdateScrollBars();
    Invalidate();
    float left = fTextRect.left + leftColumn * fAdvance;
    if (following) {
        ScrollToClamped(left, MaxScrollY());
        fFollowing = true;
        FollowingDecided();
    } else {
        ScrollToClamped(left, LineTop(std::max<int64>(0, topLine)));
    }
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
    return std::max(0.0f, fTextRect.left + TextWidth() - (Frame().Width() + 1));
}

// The exact offset at the end, and the one the view is clamped to.
double BTextView::MaxScrollY() const
{
    return Lines().MaxScrollTop(ShownLines(), Frame().Height() + 1);
}

void BTextView::GetVisibleLines(int64* first, int64* last) const
{
    kit::LineRange lines = Lines().Meeting(ScrollTop(), ScrollTop() + Frame().Height() + 1, ShownLines());
    if (first != nullptr)
        *first = lines.first;
    if (last != nullptr)
        *last = lines.last;
}

bool BTextView::EndInView() const
{
    return ScrollTop() >= MaxScrollY();
}

// Constant time: everything comes from counts the buffer keeps up to date. Before the view is attached
// the ranges its creator gave stand.
void BTextView::UpdateScrollBars()
{
    if (Window() == nullptr)
        return;
    float visibleWidth = Frame().Width() + 1;
    float visibleHeight = Frame().Height() + 1;
    BScrollBar* vertical = ScrollBar(B_VERTICAL);
    BarSource verticalSource { LineTop(ShownLines()), visibleHeight, fTextRect.top, vertical };
    if (vertical != nullptr && verticalSource != fVerticalSource) {
        fVerticalSource = verticalSource;
        double extent = verticalSource.extent;
        kit::ViewAccess::TargetChanged(vertical, MaxScrollY(),
            float(visibleHeight / std::max<double>(visibleHeight, extent)), fLineHeight,
            std::max(fLineHeight, visibleHeight - fLineHeight));
    }
    BScrollBar* horizontal = ScrollBar(B_HORIZONTAL);
    BarSource horizontalSource { fTextRect.left + TextWidth(), visibleWidth, fTextRect.left, horizontal };
    if (horizontal != nullptr && horizontalSource != fHorizontalSource) {
        fHorizontalSource = horizontalSource;
        float extent = float(horizontalSource.extent);
        kit::ViewAccess::TargetChanged(horizontal, MaxScrollX(),
            visibleWidth / std::max(visibleWidth, extent), fAdvance,
            std::max(fAdvance, visibleWidth - fAdvance));
    }
}

// A float point, which far down a long log can't hold every unit: a top given back unchanged keeps the
// exact offset, and one at the float end is the exact end.
void BTextView::ScrollTo(BPoint where)
{
    Settle();
    double top = where.y;
    if (where.y == Bounds().top)
        top = ScrollTop();
    else if (where.y >= float(MaxScrollY()))
        top = MaxScrollY();
    ScrollToClamped(where.x, top);
}

// The bars hand over their exact values.
void BTextView::ScrollAlong(orientation direction, double value)
{
    Settle();
    if (direction == B_VERTICAL)
        ScrollToClamped(Bounds().left, value);
    else
        ScrollToClamped(float(value), ScrollTop());
}

// Every scroll of the text comes here, to whole units. One that moves the view up or down decides following:
// it follows exactly when the move leaves the end in view. Sideways is the person's alone and decides
// nothing.
void BTextView::ScrollToClamped(float x, double top)
{
    Settle();
    x = std::clamp(std::round(x), 0.0f, MaxScrollX());
    top = std::clamp(std::round(top), 0.0, MaxScrollY());
    if (top != ScrollTop())
        fFollowing = top >= MaxScrollY();
    ScrollToExactly(x, top);
    FollowingDecided();
}

// After a person's vertical gesture, even one that could not move the view (the wheel turned down at the
// end, where SetFollowing(false) may have held it): a gesture that ends at the end follows again.
void BTextView::DecideFollowing()
{
    fFollowing = EndInView();
    FollowingDecided();
}

void BTextView::SetFollowing(bool following)
{
    Settle();
    fFollowing = following;
    if (following)
        ScrollToClamped(Bounds().left, MaxScrollY());
    FollowingDecided();
}

// Just far enough that the end is in view again, and only vertically. Not while a button is held in the
// view: the text under the pointer stays put until it is released.
void BTextView::KeepEndInView()
{
    if (fFollowing && !fPressed && !EndInView())
        ScrollToClamped(Bounds().left, MaxScrollY());
}

// The text or the view changed size. A view now past the end (the text shrank) comes back to it, which
// follows; a following one keeps the end in view.
void BTextView::ExtentChanged()
{
    if (ScrollTop() > MaxScrollY())
        ScrollToClamped(Bounds().left, MaxScrollY());
    else
        KeepEndInView();
}

void BTextView::ScrollToOffset(int64 offset)
{
    Settle();
    BRect visible = Bounds();
    double visibleHeight = Frame().Height() + 1;
    offset = std::clamp<int64>(offset, 0, TextLength());
    int64 line = LineAt(offset);
    double lineTop = LineTop(line);
    double lineEnd = LineTop(line + 1);
    double top = ScrollTop();
    if (lineTop < top)
        top = std::floor(lineTop);
    else if (lineEnd > top + visibleHeight)
        top = std::ceil(lineEnd - visibleHeight);

    float x = visible.left;
    float column = fTextRect.left + float(offset - Doc().LineStart(line)) * fAdvance;
    if (column < visible.left)
        x = column;
    else if (column > visible.right)
        x = column - visible.Width();
    if (x != visible.left || top != ScrollTop())
        ScrollToClamped(x, top);
}

// A found range is read where it sits: a few lines inside the view when the view has only a little way to
// go, in the middle when it jumps, and on no edge row; sideways likewise, with a few characters after it
// (RangeLeft).
void BTextView::ScrollToRange(int64 start, int64 end)
{
    ScrollToRange(start, end, BRect());
}

void BTextView::ScrollToRange(int64 start, int64 end, BRect covered)
{
    Settle();
    start = std::clamp<int64>(start, 0, TextLength());
    end = std::clamp<int64>(end, start, TextLength());
    double visibleHeight = Frame().Height() + 1;
    int64 shown = std::max<int64>(1, int64(visibleHeight / fLineHeight));
    int64 margin = std::min<int64>(kComfortLines, (shown - 1) / 2);
    int64 line = LineAt(start);
    double top = ScrollTop();
    double nearTop = LineTop(line - margin);
    double nearBottom = LineTop(line + 1 + margin) - visibleHeight;
    if (nearTop < top - visibleHeight || nearBottom > top + visibleHeight)
        top = std::round((LineTop(line) + LineTop(line + 1) - visibleHeight) / 2);
    else if (nearTop < top)
        top = std::floor(nearTop);
    else if (nearBottom > top)
        top = std::ceil(nearBottom);

    float x = RangeLeft(line, start, end);
    int64 lineStart = Doc().LineStart(line);
    float startX = fTextRect.left + float(start - lineStart) * fAdvance;
    float endX = fTextRect.left + float(std::min(end, Doc().LineEnd(line)) - lineStart) * fAdvance;
    if (covered.IsValid())
        top = ClearOf(covered, line, margin, float(startX - x), float(endX - x), top);
    ScrollToClamped(x, top);
}

// Where the view's left edge goes to show the range on `line` (ColumnLanding.h): where it is when the range
// shows already with what comes after it, else on a column's left edge, so that no glyph is cut there.
float BTextView::RangeLeft(int64 line, int64 start, int64 end) const
{
    float left = Bounds().left;
    float maxLeft = MaxScrollX();
    kit::ColumnView view;
    view.first = FirstColumnInView();
    view.columns = int64(std::floor((Frame().Width() + 1) / fAdvance));
    view.maxFirst = int64(std::floor(std::max(0.0f, maxLeft - fTextRect.left) / fAdvance));
    view.advance = fAdvance;
    int64 lineStart = fDocument->LineStart(line);
    int64 lineEnd = fDocument->LineEnd(line);
    std::optional<int64> column = kit::LandingColumn(
        view, start - lineStart, std::min(end, lineEnd) - lineStart, lineEnd - lineStart);
    if (!column.has_value())
        return left;
    return *column == 0 ? 0.0f : std::min(maxLeft, fTextRect.left + float(*column) * fAdvance);
}

// The view's top that shows `line` where `covered` leaves it readable: `top` when it does already, else with
// the line a line below the covered part, else a line above it, where either keeps it `margin` lines inside
// the view. `left` and `right` are the range's edges relative to the view's visible left.
double BTextView::ClearOf(BRect covered, int64 line, int64 margin, float left, float right, double top) const
{
    const BRect visible = VisibleInWindow();
    const BPoint origin = VisibleOriginInWindow();
    const double height = fLineHeight;
    const double maxTop = MaxScrollY();
    auto rowTop = [&](double viewTop) { return origin.y + (LineTop(line) - viewTop); };
    auto clear = [&](double viewTop) {
        double rowTopInWindow = rowTop(viewTop);
        BRect row(
            origin.x + left, float(rowTopInWindow), origin.x + right, float(rowTopInWindow + height - 1));
        return !row.Intersects(covered);
    };
    auto inside = [&](double viewTop) {
        double rowTopInWindow = rowTop(viewTop);
        return rowTopInWindow >= visible.top + double(margin) * height
            && rowTopInWindow + double(margin + 1) * height <= visible.bottom + 1;
    };
    double clamped = std::clamp(top, 0.0, maxTop);
    if (clear(clamped) || !visible.IsValid())
        return top;
    const double wantBelow = covered.bottom + 1 + height;
    const double wantAbove = covered.top - 2 * height;
    for (double want : { wantBelow, wantAbove }) {
        double candidate = std::clamp(std::floor(LineTop(line) - (want - origin.y)), 0.0, maxTop);
        if (clear(candidate) && inside(candidate))
            return candidate;
    }
    return top;
}

void BTextView::ScrollToSelection()
{
    ScrollToOffset(fSelEnd);
}

void BTextView::AttachedToWindow()
{
    Settle();
    RefreshFont();
    UpdateScrollBars();
    ExtentChanged();
}

void BTextView::DetachedFromWindow()
{
    Settle();
    RefreshFont();
}

void BTextView::FrameResized(float, float)
{
    Settle();
    UpdateScrollBars();
    ExtentChanged();
    UpdateOverlays();
}
