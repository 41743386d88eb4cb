// What a person does to a text view: the mouse selects, keys scroll and, with Shift, select, shortcuts copy.

#include <TextView.h>

#include <AppDefs.h>
#include <Message.h>
#include <ScrollBar.h>
#include <Window.h>

#include "LineGeometry.h"
#include "Modifiers.h"
#include "Wheel.h"
#include "Words.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace {

const bigtime_t kAutoScrollInterval = 50000;

// How far a drag held past an edge scrolls each time: a line (or a column) just past it, more the further
// the pointer is, up to a page a step.
double AutoScrollStep(float distance, float unit, float page)
{
    if (distance <= 0)
        return 0;
    double units = std::max(1.0, std::floor(double(distance) / unit));
    return std::min(units * unit, double(std::max(unit, page)));
}

} // namespace

// --- Words and granularity ---

// Words as Words.h has them, within the offset's line; at a line's end, the word that ends there.
int64 BTextView::WordStart(int64 offset) const
{
    int64 line = LineAt(offset);
    int64 lineStart = Doc().LineStart(line);
    int64 lineEnd = Doc().LineEnd(line);
    if (offset >= lineEnd) {
        if (offset == lineStart)
            return offset;
        offset = lineEnd - 1;
    }
    auto at = [this](int64 index) { return Doc().At(index); };
    return kit::words::RunStart(at, lineStart, offset, lineEnd);
}

int64 BTextView::WordEnd(int64 offset) const
{
    int64 lineEnd = Doc().LineEnd(LineAt(offset));
    if (offset >= lineEnd)
        return offset;
    auto at = [this](int64 index) { return Doc().At(index); };
    return kit::words::RunEnd(at, offset, lineEnd);
}

// The selection a drag from `anchor` to `offset` makes: characters, whole words, or whole lines with their
// "\n".
void BTextView::SnapToGranularity(int64 anchor, int64 offset, int64* start, int64* end) const
{
    int64 low = std::min(anchor, offset);
    int64 high = std::max(anchor, offset);
    switch (fDragGranularity) {
    case Granularity::Character:
        *start = low;
        *end = high;
        break;
    case Granularity::Word:
        *start = WordStart(low);
        *end = WordEnd(high);
        break;
    case Granularity::Line:
        *start = Doc().LineStart(LineAt(low));
        *end = std::min(TextLength(), Doc().LineEnd(LineAt(high)) + 1);
        break;
    }
}

// --- Mouse ---

void BTextView::MouseDown(BPoint where)
{
    Settle();
    if (ClickedNewLinesSign(where))
        return;
    fPressed = true;
    if (!fSelectable)
        return;
    MakeFocus(true);
    BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
    // The other buttons leave the selection alone (the middle one pastes elsewhere, and may paste this).
    if (message != nullptr
        && (message->GetInt32("buttons", B_PRIMARY_MOUSE_BUTTON) & B_PRIMARY_MOUSE_BUTTON) == 0)
        return;
    int32 clicks = message != nullptr ? message->GetInt32("clicks", 1) : 1;
    int32 modifiers = kit::ModifiersOf(message);
    // A shift-click extends from where the selection was begun, whichever side of it the click lands, and
    // in the unit the selection was made in: a line picked by a triple click stays whole.
    bool extending = kit::HasShift(modifiers) && clicks == 1;
    if (!extending) {
        fDragGranularity = clicks >= 3 ? Granularity::Line
            : clicks == 2              ? Granularity::Word
                                       : Granularity::Character;
    }
    BPoint pointer = VisiblePoint(where);
    int64 offset
        = fDragGranularity == Granularity::Character ? OffsetAtVisible(pointer) : CharacterAt(pointer);
    fAnchor = extending ? std::clamp<int64>(fAnchor, 0, TextLength()) : offset;
    int64 start = 0;
    int64 end = 0;
    SnapToGranularity(fAnchor, offset, &start, &end);
    SetSelection(start, end);
    fCaretAtStart = offset < fAnchor;
    fDragging = true;
    fDragPointer = pointer;
    SetMouseEventMask(B_POINTER_EVENTS);
}

// A pointer that moves with no button down was released where the view could not hear it.
void BTextView::MouseMoved(BPoint where, uint32, const BMessage*)
{
    Settle();
    if (fDragging)
        ExtendDrag(VisiblePoint(where));
    BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
    if (fPressed && message != nullptr && message->what == B_MOUSE_MOVED
        && message->GetInt32("buttons", 0) == 0)
        Release();
}

void BTextView::MouseUp(BPoint where)
{
    Settle();
    if (fDragging) {
        ExtendDrag(VisiblePoint(where));
        fDragging = false;
    }
    BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
    if (message == nullptr || message->GetInt32("buttons", 0) == 0)
        Release();
}

// The sign of new lines below takes a click of the first button to follow again, and nothing else under it
// sees that click.
bool BTextView::ClickedNewLinesSign(BPoint where)
{
    BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
    if (fSignCount <= 0 || !fSignFrame.Contains(VisiblePoint(where))
        || (message != nullptr
            && (message->GetInt32("buttons", B_PRIMARY_MOUSE_BUTTON) & B_PRIMARY_MOUSE_BUTTON) == 0))
        return false;
    SetFollowing(true);
    return true;
}

// The last button is up: a following view catches up with what arrived while it was held.
void BTextView::Release()
{
    fDragging = false;
    fPressed = false;
    KeepEndInView();
}

// The pointer is kept relative to the visible part: scrolling moves the text under a pointer that stays put.
void BTextView::ExtendDrag(BPoint pointer)
{
    fDragPointer = pointer;
    if (AutoScrollToward(pointer)) {
        fNextAutoScroll = system_time() + kAutoScrollInterval;
        InvalidateVisible(BRect(0, 0, 0, 0)); // a frame soon, to go on scrolling
    }
    int64 start = 0;
    int64 end = 0;
    int64 offset
        = fDragGranularity == Granularity::Character ? OffsetAtVisible(pointer) : CharacterAt(pointer);
    SnapToGranularity(fAnchor, offset, &start, &end);
    SetSelection(start, end);
    fCaretAtStart = offset < fAnchor;
}

// A drag held past an edge goes on scrolling with the pointer still. Like a held scroll-bar arrow, it runs
// off the window's frames: each paint of the view scrolls once the interval has passed.
void BTextView::ContinueAutoScroll()
{
    if (!fDragging)
        return;
    if (BRect(0, 0, Frame().Width(), Frame().Height()).Contains(fDragPointer))
        return;
    if (system_time() >= fNextAutoScroll)
        ExtendDrag(fDragPointer);
    else
        InvalidateVisible(BRect(0, 0, 0, 0));
}

// The character under the pointer, rather than the nearest gap between characters: words and lines are
// chosen by what the pointer is on.
int64 BTextView::CharacterAt(BPoint pointer) const
{
    return OffsetAtVisible(pointer - BPoint(fAdvance / 2, 0));
}

// Dragging past an edge scrolls toward the pointer. False when there is no further to go.
bool BTextView::AutoScrollToward(BPoint pointer)
{
    float width = Frame().Width();
    float height = Frame().Height();
    double down = AutoScrollStep(pointer.y - height, fLineHeight, PageHeight())
        - AutoScrollStep(-pointer.y, fLineHeight, PageHeight());
    double right = AutoScrollStep(pointer.x - width, fAdvance, width + 1 - fAdvance)
        - AutoScrollStep(-pointer.x, fAdvance, width + 1 - fAdvance);
    if (down == 0 && right == 0)
        return false;
    BPoint before = Bounds().LeftTop();
    double beforeTop = ScrollTop();
    ScrollToClamped(Bounds().left + float(right), ScrollTop() + down);
    return Bounds().LeftTop() != before || ScrollTop() != beforeTop;
}

// --- Keys ---

BTextView::KeyMove BTextView::MoveOfKey(int32 key)
{
    using Move = KeyMove;
    switch (key) {
    case B_UP_ARROW:
        return Move::LineUp;
    case B_DOWN_ARROW:
        return Move::LineDown;
    case B_PAGE_UP:
        return Move::PageUp;
    case B_PAGE_DOWN:
        return Move::PageDown;
    case B_HOME:
        return Move::Top;
    case B_END:
        return Move::End;
    case B_LEFT_ARROW:
        return Move::ColumnLeft;
    case B_RIGHT_ARROW:
        return Move::ColumnRight;
    default:
        return Move::None;
    }
}

bool BTextView::MovesSideways(KeyMove move)
{
    return move == KeyMove::ColumnLeft || move == KeyMove::ColumnRight;
}

// The key's code ("key", AppDefs.h); a message without one is taken by its first byte.
int32 BTextView::CurrentKey(const char* bytes) const
{
    BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
    int32 fallback = static_cast<unsigned char>(bytes[0]);
    return message != nullptr ? message->GetInt32("key", fallback) : fallback;
}

bool BTextView::HandleShortcut(int32 key, int32 modifiers)
{
    if (!kit::HasControl(modifiers))
        return false;
    if ((key == 'a' || key == 'A') && fSelectable) {
        SelectAll();
        return true;
    }
    if (key == 'c' || key == 'C' || key == B_INSERT) {
        Copy();
        return true;
    }
    return false;
}

void BTextView::KeyDown(const char* bytes, int32 numBytes)
{
    Settle();
    if (bytes == nullptr || numBytes <= 0 || bytes[0] == B_FUNCTION_KEY)
        return;
    int32 modifiers = kit::ModifiersOf(Window() != nullptr ? Window()->CurrentMessage() : nullptr);
    int32 key = CurrentKey(bytes);
    if (HandleShortcut(key, modifiers))
        return;
    KeyMove move = numBytes == 1 ? MoveOfKey(key) : KeyMove::None;
    if (move != KeyMove::None) {
        if (kit::HasShift(modifiers) && fSelectable)
            ExtendByKey(move);
        else
            ScrollByKey(move);
        return;
    }
    if (!fEditable || kit::HasControl(modifiers))
        return;
    char typed = bytes[0];
    if (typed == B_BACKSPACE) {
        if (fSelStart == fSelEnd && fSelStart > 0)
            SetSelection(fSelStart - 1, fSelEnd);
        Delete();
    } else if (typed == B_DELETE) {
        if (fSelStart == fSelEnd)
            SetSelection(fSelStart, fSelEnd + 1);
        Delete();
    } else if (static_cast<unsigned char>(typed) >= 0x20 || typed == B_ENTER || typed == B_TAB) {
        Delete();
        Insert(bytes, numBytes);
    } else
        return;
    ScrollToSelection();
}

float BTextView::PageHeight() const
{
    return std::max(fLineHeight, Frame().Height() + 1 - fLineHeight);
}

// The keys move the view, never the selection. Home and End go to the first column as well; an arrow
// sideways decides nothing about following.
void BTextView::ScrollByKey(KeyMove move)
{
    float x = Bounds().left;
    double y = ScrollTop();
    switch (move) {
    case KeyMove::LineUp:
        y -= fLineHeight;
        break;
    case KeyMove::LineDown:
        y += fLineHeight;
        break;
    case KeyMove::PageUp:
        y -= PageHeight();
        break;
    case KeyMove::PageDown:
        y += PageHeight();
        break;
    case KeyMove::Top:
        x = 0;
        y = 0;
        break;
    case KeyMove::End:
        x = 0;
        y = MaxScrollY();
        break;
    case KeyMove::ColumnLeft:
        x -= fAdvance;
        break;
    case KeyMove::ColumnRight:
        x += fAdvance;
        break;
    case KeyMove::None:
        return;
    }
    ScrollToClamped(x, y);
    if (!MovesSideways(move))
        DecideFollowing();
}

// With Shift the caret makes the move and the selection stretches from its fixed end to the caret; the view
// pages along with a page, and otherwise scrolls just enough to show the caret. A caret out of view is never
// gone after: an arrow or a page key begins the selection afresh at the edge of what is in view that the
// move leaves from. Home and End take the caret to the top or the end, wherever it was, and the view with it.
void BTextView::ExtendByKey(KeyMove move)
{
    int64 caret = Caret();
    int64 fixed = caret == fSelEnd ? fSelStart : fSelEnd;
    if (move != KeyMove::Top && move != KeyMove::End && !InView(caret)) {
        caret = EdgeInView(move);
        fixed = caret;
    }
    int64 pageLines = std::max<int64>(1, int64(PageHeight() / fLineHeight));
    switch (move) {
    case KeyMove::LineUp:
        caret = LinesAway(caret, -1);
        break;
    case KeyMove::LineDown:
        caret = LinesAway(caret, 1);
        break;
    case KeyMove::PageUp:
        caret = LinesAway(caret, -pageLines);
        ScrollToClamped(Bounds().left, ScrollTop() - PageHeight());
        break;
    case KeyMove::PageDown:
        caret = LinesAway(caret, pageLines);
        ScrollToClamped(Bounds().left, ScrollTop() + PageHeight());
        break;
    case KeyMove::Top:
        caret = 0;
        ScrollToClamped(0, 0);
        break;
    case KeyMove::End:
        caret = TextLength();
        ScrollToClamped(0, MaxScrollY());
        break;
    case KeyMove::ColumnLeft:
        caret = std::max<int64>(0, caret - 1);
        break;
    case KeyMove::ColumnRight:
        caret = std::min(TextLength(), caret + 1);
        break;
    case KeyMove::None:
        return;
    }
    SetSelection(std::min(fixed, caret), std::max(fixed, caret));
    fAnchor = fixed;
    fDragGranularity = Granularity::Character;
    fCaretAtStart = caret < fixed;
    ScrollToOffset(caret);
    if (!MovesSideways(move))
        DecideFollowing();
}

// Whether the offset's line is wholly in view and its column between the view's left and right edges.
// The end of a text that ends in "\n" stands on the empty line that is not shown: it counts as the end of
// the last line shown.
bool BTextView::InView(int64 offset) const
{
    kit::LineRange lines = WholeLinesInView();
    int64 line = std::min(LineAt(offset), ShownLines() - 1);
    if (line < lines.first || line > lines.last)
        return false;
    int64 column = std::min(offset - Doc().LineStart(line), Doc().LineLength(line));
    return column >= FirstColumnInView() && column <= LastColumnInView() + 1;
}

// Where a selection begins whose caret is out of view: going down or right, at the left edge of the top line
// in view; going up or left, at the right edge of the bottom one (each within its line).
int64 BTextView::EdgeInView(KeyMove move) const
{
    bool back = move == KeyMove::LineUp || move == KeyMove::PageUp || move == KeyMove::Top
        || move == KeyMove::ColumnLeft;
    kit::LineRange lines = WholeLinesInView();
    int64 line = std::clamp<int64>(back ? lines.last : lines.first, 0, CountLines() - 1);
    int64 column = back ? LastColumnInView() + 1 : FirstColumnInView();
    return Doc().LineStart(line) + std::clamp<int64>(column, 0, Doc().LineLength(line));
}

// The lines wholly in view; the one at the top when the view is shorter than a line.
kit::LineRange BTextView::WholeLinesInView() const
{
    kit::LineGeometry lines = Lines();
    double top = ScrollTop();
    double end = top + Frame().Height() + 1;
    int64 first = lines.LineAt(top);
    if (lines.Top(first) < top)
        first++;
    int64 last = std::min(lines.LineAt(end) - 1, ShownLines() - 1);
    if (last < first)
        last = first = lines.LineAt(top);
    return kit::LineRange { first, last };
}

int64 BTextView::FirstColumnInView() const
{
    return int64(std::ceil((Bounds().left - fTextRect.left) / fAdvance));
}

int64 BTextView::LastColumnInView() const
{
    return int64(std::floor((Bounds().left + Frame().Width() + 1 - fTextRect.left) / fAdvance)) - 1;
}

// The offset `lines` lines up or down from `offset`, in the column the caret keeps to; past the first or the
// last line, the start or the end of the text.
int64 BTextView::LinesAway(int64 offset, int64 lines)
{
    int64 line = LineAt(offset);
    int64 column = offset == fGoalCaret ? fGoalColumn : offset - Doc().LineStart(line);
    int64 target = line + lines;
    int64 result = 0;
    if (target < 0)
        result = 0;
    else if (target >= CountLines())
        result = TextLength();
    else
        result = Doc().LineStart(target) + std::min(column, Doc().LineLength(target));
    fGoalColumn = column;
    fGoalCaret = result;
    return result;
}

// Scrolls by itself rather than through the bars, whose float values lose single lines far down a long
// log.
bool BTextView::ScrollByWheel(const BMessage* message)
{
    BPoint steps = kit::WheelSteps(*message);
    if (steps.x == 0 && steps.y == 0)
        return false;
    ScrollToClamped(Bounds().left + steps.x * fAdvance, ScrollTop() + steps.y * fLineHeight);
    if (steps.y != 0)
        DecideFollowing();
    return true;
}

void BTextView::MessageReceived(BMessage* message)
{
    Settle();
    switch (message->what) {
    case B_COPY:
        Copy();
        break;
    case B_SELECT_ALL:
        SelectAll();
        break;
    case B_MOUSE_WHEEL_CHANGED:
        if (!ScrollByWheel(message))
            BView::MessageReceived(message);
        break;
    default:
        BView::MessageReceived(message);
        break;
    }
}
