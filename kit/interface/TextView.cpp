#include <TextView.h>

#include <ScrollBar.h>
#include <Window.h>

#include "TextBuffer.h"
#include "WindowBackend.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

const rgb_color kTextColor = make_color(0, 0, 0);
const rgb_color kSelectionColor = make_color(173, 200, 240);

int32 ClampToInt32(int64 value)
{
    return int32(std::min<int64>(value, INT32_MAX));
}

} // namespace

BTextView::BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags)
    , fBuffer(std::make_unique<kit::TextBuffer>())
    , fTextRect(textRect)
{
    RefreshFont();
}

BTextView::~BTextView() = default;

// --- Text ---

void BTextView::Insert(const char* text, const text_run_array*)
{
    if (text != nullptr)
        InsertAt(fSelStart, text, int64(strlen(text)));
}

void BTextView::Insert(const char* text, int32 length, const text_run_array*)
{
    InsertAt(fSelStart, text, length);
}

void BTextView::Insert(int32 offset, const char* text, int32 length, const text_run_array*)
{
    InsertAt(offset, text, length);
}

void BTextView::Insert(int64 offset, const char* text, int32 length, const text_run_array*)
{
    InsertAt(offset, text, length);
}

void BTextView::InsertAt(int64 offset, const char* text, int64 length)
{
    if (text == nullptr || length <= 0)
        return;
    offset = std::clamp<int64>(offset, 0, TextLength());
    int64 firstLine = offset == TextLength() ? CountLines() - 1 : LineAt(offset);
    fBuffer->Insert(offset, text, length);
    ShiftSelection(offset, length);
    Changed(firstLine);
}

// An edge after the insertion moves along; so does one at it, unless it ends a selection that starts
// before it (text added after a selection doesn't join it). An empty selection there thus stands after the
// new text.
void BTextView::ShiftSelection(int64 offset, int64 inserted)
{
    bool moveEnd = fSelEnd > offset || (fSelEnd == offset && fSelStart >= offset);
    if (fSelStart >= offset)
        fSelStart += inserted;
    if (moveEnd)
        fSelEnd += inserted;
    if (fAnchor >= offset)
        fAnchor += inserted;
}

void BTextView::Delete(int64 start, int64 end)
{
    start = std::clamp<int64>(start, 0, TextLength());
    end = std::clamp<int64>(end, start, TextLength());
    if (start == end)
        return;
    int64 firstLine = LineAt(start);
    fBuffer->Erase(start, end);
    auto adjust = [&](int64& edge) {
        if (edge >= end)
            edge -= end - start;
        else if (edge > start)
            edge = start;
    };
    adjust(fSelStart);
    adjust(fSelEnd);
    adjust(fAnchor);
    Changed(firstLine);
}

void BTextView::Delete()
{
    Delete(fSelStart, fSelEnd);
}

void BTextView::SetText(const char* text)
{
    fBuffer->Clear();
    fSelStart = fSelEnd = fAnchor = 0;
    if (text != nullptr)
        fBuffer->Append(text, int64(strlen(text)));
    Changed(0);
}

void BTextView::Changed(int64 firstLine)
{
    if (fFlatValid) {
        std::string().swap(fFlat);
        fFlatValid = false;
    }
    UpdateScrollBars();
    InvalidateLines(firstLine, CountLines());
}

const char* BTextView::Text() const
{
    if (!fFlatValid) {
        fFlat.resize(size_t(TextLength()));
        fBuffer->Copy(0, TextLength(), fFlat.data());
        fFlatValid = true;
    }
    return fFlat.c_str();
}

int64 BTextView::TextLength() const
{
    return fBuffer->Length();
}

int64 BTextView::CountLines() const
{
    return fBuffer->LineCount();
}

std::string_view BTextView::Line(int64 index) const
{
    if (index < 0 || index >= CountLines())
        return std::string_view();
    return fBuffer->Line(index, fScratch);
}

void BTextView::GetText(int64 offset, int64 length, char* buffer) const
{
    offset = std::clamp<int64>(offset, 0, TextLength());
    length = std::clamp<int64>(length, 0, TextLength() - offset);
    fBuffer->Copy(offset, length, buffer);
    buffer[length] = '\0';
}

int64 BTextView::LineAt(int64 offset) const
{
    return fBuffer->LineAt(offset);
}

int64 BTextView::OffsetAt(int64 line) const
{
    if (line < 0)
        return 0;
    if (line >= CountLines())
        return TextLength();
    return fBuffer->LineStart(line);
}

int64 BTextView::OffsetAt(BPoint point) const
{
    return OffsetAtText(point.x, TextY(point.y));
}

int64 BTextView::OffsetAtText(float x, double y) const
{
    int64 line = std::clamp<int64>(int64(std::floor((y - fTextRect.top) / fLineHeight)), 0, CountLines() - 1);
    float column = std::round((x - fTextRect.left) / fAdvance);
    int64 length = fBuffer->LineLength(line);
    return fBuffer->LineStart(line) + std::clamp<int64>(int64(column), 0, length);
}

// A point near the visible part is a small distance from the bounds' top, which is exact in fScrollTop.
double BTextView::TextY(float viewY) const
{
    return double(fScrollTop) + double(viewY - Bounds().top);
}

// How far a view coordinate near the bounds' top may be off: the spacing of floats there (0 while that is
// below a pixel, for the first 16 million pixels).
double BTextView::RoundingSlack() const
{
    float top = std::fabs(Bounds().top);
    float spacing = std::nextafter(top, INFINITY) - top;
    return spacing < 1 ? 0 : spacing;
}

double BTextView::LineTop(int64 line) const
{
    return double(fTextRect.top) + double(line) * fLineHeight;
}

BPoint BTextView::PointAt(int64 offset, float* height) const
{
    offset = std::clamp<int64>(offset, 0, TextLength());
    int64 line = LineAt(offset);
    if (height != nullptr)
        *height = fLineHeight;
    return BPoint(fTextRect.left + float(offset - fBuffer->LineStart(line)) * fAdvance, float(LineTop(line)));
}

int64 BTextView::LongestLineLength() const
{
    return fBuffer->LongestLine();
}

// --- Selection ---

void BTextView::Select(int32 start, int32 end)
{
    Select(int64(start), int64(end));
}

void BTextView::Select(int64 start, int64 end)
{
    SetSelection(start, end);
    fAnchor = fSelStart;
}

void BTextView::SelectAll()
{
    Select(int64(0), TextLength());
}

void BTextView::GetSelection(int32* start, int32* end) const
{
    if (start != nullptr)
        *start = ClampToInt32(fSelStart);
    if (end != nullptr)
        *end = ClampToInt32(fSelEnd);
}

void BTextView::GetSelection(int64* start, int64* end) const
{
    if (start != nullptr)
        *start = fSelStart;
    if (end != nullptr)
        *end = fSelEnd;
}

// Only a change claims PRIMARY: selecting again what is already selected (as a program may after every
// append) must not take the selection back from another client.
void BTextView::SetSelection(int64 start, int64 end)
{
    start = std::clamp<int64>(start, 0, TextLength());
    end = std::clamp<int64>(end, 0, TextLength());
    if (start > end)
        std::swap(start, end);
    if (start == fSelStart && end == fSelEnd)
        return;
    InvalidateRange(fSelStart, fSelEnd);
    fSelStart = start;
    fSelEnd = end;
    InvalidateRange(fSelStart, fSelEnd);
    if (start < end && Window() != nullptr)
        Window()->ClaimPrimary(this);
}

std::string BTextView::SelectedText() const
{
    return fBuffer->Substring(fSelStart, fSelEnd - fSelStart);
}

void BTextView::Copy()
{
    if (fSelStart < fSelEnd && Window() != nullptr)
        Window()->SetClipboard(SelectedText());
}

// --- Layout and scrolling ---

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
    BarSource source { CountLines(), TextWidth(), Bounds().OffsetToCopy(B_ORIGIN), ScrollBar(B_VERTICAL),
        ScrollBar(B_HORIZONTAL) };
    if (source == fBarSource)
        return;
    fBarSource = source;
    float visibleWidth = Bounds().Width() + 1;
    float visibleHeight = Bounds().Height() + 1;
    if (BScrollBar* bar = ScrollBar(B_VERTICAL)) {
        double extent = LineTop(CountLines());
        bar->SetRange(0, float(MaxScrollY()));
        bar->SetProportion(float(visibleHeight / std::max<double>(visibleHeight, extent)));
        bar->SetSteps(fLineHeight, std::max(fLineHeight, visibleHeight - fLineHeight));
    }
    if (BScrollBar* bar = ScrollBar(B_HORIZONTAL)) {
        float extent = fTextRect.left + TextWidth();
        bar->SetRange(0, MaxScrollX());
        bar->SetProportion(visibleWidth / std::max(visibleWidth, extent));
        bar->SetSteps(fAdvance, std::max(fAdvance, visibleWidth - fAdvance));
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

// --- Drawing ---

// Widened by the rounding of the float bounds, which far down a long log is a few pixels.
void BTextView::InvalidateLines(int64 first, int64 last)
{
    if (Window() == nullptr || first > last)
        return;
    BRect visible = Bounds();
    double visibleHeight = visible.Height() + 1;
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
