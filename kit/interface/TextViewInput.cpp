// What a person does to a text view: the mouse selects, keys scroll and select, shortcuts copy.

#include <TextView.h>

#include <AppDefs.h>
#include <Message.h>
#include <ScrollBar.h>
#include <Window.h>

#include "TextBuffer.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

const bigtime_t kAutoScrollInterval = 50000;

enum class CharClass { Space, Word, Punctuation };

// Words reach across the characters of host names, addresses and paths, so that a double click on one in
// a log line takes all of it.
CharClass ClassOf(char c)
{
    unsigned char byte = static_cast<unsigned char>(c);
    if (c == '\n' || std::isspace(byte))
        return CharClass::Space;
    if (std::isalnum(byte) || byte >= 0x80 || strchr("_.-:/@%+~#", c) != nullptr)
        return CharClass::Word;
    return CharClass::Punctuation;
}

bool HasControl(int32 modifiers)
{
    return (modifiers & (B_CONTROL_KEY | B_COMMAND_KEY)) != 0;
}

} // namespace

int32 BTextView::CurrentModifiers() const
{
    BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
    return message != nullptr ? message->GetInt32("modifiers", 0) : 0;
}

// --- Words and granularity ---

int64 BTextView::WordStart(int64 offset) const
{
    int64 lineStart = fBuffer->LineStart(LineAt(offset));
    if (offset >= TextLength() || fBuffer->At(offset) == '\n') {
        if (offset == lineStart)
            return offset;
        offset--;
    }
    CharClass kind = ClassOf(fBuffer->At(offset));
    while (offset > lineStart && ClassOf(fBuffer->At(offset - 1)) == kind)
        offset--;
    return offset;
}

int64 BTextView::WordEnd(int64 offset) const
{
    int64 lineEnd = fBuffer->LineEnd(LineAt(offset));
    if (offset >= lineEnd)
        return offset;
    CharClass kind = ClassOf(fBuffer->At(offset));
    while (offset < lineEnd && ClassOf(fBuffer->At(offset)) == kind)
        offset++;
    return offset;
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
        *start = fBuffer->LineStart(LineAt(low));
        *end = std::min(TextLength(), fBuffer->LineEnd(LineAt(high)) + 1);
        break;
    }
}

// --- Mouse ---

void BTextView::MouseDown(BPoint where)
{
    if (!fSelectable)
        return;
    MakeFocus(true);
    BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
    // The other buttons leave the selection alone (the middle one pastes elsewhere, and may paste this).
    if (message != nullptr
        && (message->GetInt32("buttons", B_PRIMARY_MOUSE_BUTTON) & B_PRIMARY_MOUSE_BUTTON) == 0)
        return;
    int32 clicks = message != nullptr ? message->GetInt32("clicks", 1) : 1;
    int32 modifiers = message != nullptr ? message->GetInt32("modifiers", 0) : 0;
    int64 offset = OffsetAt(where);
    if (clicks >= 2)
        offset = CharacterAt(where);

    if ((modifiers & B_SHIFT_KEY) != 0 && clicks == 1) {
        // Extends from where the selection was begun, whichever side of it the click lands.
        fAnchor = std::clamp<int64>(fAnchor, 0, TextLength());
        fDragGranularity = Granularity::Character;
    } else {
        fAnchor = offset;
        fDragGranularity = clicks >= 3 ? Granularity::Line
            : clicks == 2              ? Granularity::Word
                                       : Granularity::Character;
    }
    int64 start = 0;
    int64 end = 0;
    SnapToGranularity(fAnchor, offset, &start, &end);
    SetSelection(start, end);
    fDragging = true;
    fDragPointer = where - Bounds().LeftTop();
    SetMouseEventMask(B_POINTER_EVENTS);
}

void BTextView::MouseMoved(BPoint where, uint32, const BMessage*)
{
    if (fDragging)
        ExtendDrag(where);
}

void BTextView::MouseUp(BPoint where)
{
    if (!fDragging)
        return;
    ExtendDrag(where);
    fDragging = false;
}

// The pointer is kept relative to the visible part: scrolling moves the text under a pointer that stays put.
void BTextView::ExtendDrag(BPoint where)
{
    fDragPointer = where - Bounds().LeftTop();
    if (AutoScrollToward(where)) {
        fNextAutoScroll = system_time() + kAutoScrollInterval;
        Invalidate(BRect(Bounds().LeftTop(), Bounds().LeftTop())); // a frame soon, to go on scrolling
    }
    BPoint pointer = Bounds().LeftTop() + fDragPointer;
    int64 start = 0;
    int64 end = 0;
    int64 offset = fDragGranularity == Granularity::Character ? OffsetAt(pointer) : CharacterAt(pointer);
    SnapToGranularity(fAnchor, offset, &start, &end);
    SetSelection(start, end);
}

// A drag held past an edge goes on scrolling with the pointer still. Like a held scroll-bar arrow, it runs
// off the window's frames: each paint of the view scrolls once the interval has passed.
void BTextView::ContinueAutoScroll()
{
    if (!fDragging)
        return;
    BRect visible = Bounds();
    if (visible.Contains(visible.LeftTop() + fDragPointer))
        return;
    if (system_time() >= fNextAutoScroll)
        ExtendDrag(visible.LeftTop() + fDragPointer);
    else
        Invalidate(BRect(visible.LeftTop(), visible.LeftTop()));
}

// The character under the point, rather than the nearest gap between characters: words and lines are
// chosen by what the pointer is on.
int64 BTextView::CharacterAt(BPoint where) const
{
    return OffsetAt(where - BPoint(fAdvance / 2, 0));
}

// Dragging past an edge scrolls toward the pointer, a line or a column at a time. False when there is no
// further to go.
bool BTextView::AutoScrollToward(BPoint where)
{
    BRect visible = Bounds();
    float x = visible.left;
    double y = double(fScrollTop);
    if (where.y < visible.top)
        y -= fLineHeight;
    else if (where.y > visible.bottom)
        y += fLineHeight;
    if (where.x < visible.left)
        x -= fAdvance;
    else if (where.x > visible.right)
        x += fAdvance;
    if (x == visible.left && y == double(fScrollTop))
        return false;
    BPoint before = visible.LeftTop();
    int64 beforeTop = fScrollTop;
    ScrollToClamped(x, y);
    return Bounds().LeftTop() != before || fScrollTop != beforeTop;
}

// --- Keys ---

bool BTextView::HandleShortcut(char key, int32 modifiers)
{
    bool control = HasControl(modifiers);
    BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
    // Home types byte 0x01 too, with B_HOME as its "key"; a Ctrl+A that arrives as that byte has its letter.
    int32 symbol = message != nullptr ? message->GetInt32("key", 0) : 0;
    bool selectAll
        = (control && (key == 'a' || key == 'A')) || (key == 0x01 && symbol != 0 && symbol != B_HOME);
    bool copy = (control && (key == 'c' || key == 'C')) || key == 0x03;
    if (selectAll && fSelectable) {
        SelectAll();
        return true;
    }
    if (copy) {
        Copy();
        return true;
    }
    return false;
}

void BTextView::KeyDown(const char* bytes, int32 numBytes)
{
    if (bytes == nullptr || numBytes <= 0)
        return;
    int32 modifiers = CurrentModifiers();
    char key = bytes[0];
    if (numBytes == 1 && HandleShortcut(key, modifiers))
        return;
    switch (key) {
    case B_UP_ARROW:
    case B_DOWN_ARROW:
    case B_LEFT_ARROW:
    case B_RIGHT_ARROW:
    case B_PAGE_UP:
    case B_PAGE_DOWN:
    case B_HOME:
    case B_END:
        if (numBytes == 1) {
            ScrollByKey(key, modifiers);
            return;
        }
        break;
    default:
        break;
    }
    if (!fEditable || HasControl(modifiers))
        return;
    if (key == B_BACKSPACE) {
        if (fSelStart == fSelEnd && fSelStart > 0)
            SetSelection(fSelStart - 1, fSelEnd);
        Delete();
    } else if (key == B_DELETE) {
        if (fSelStart == fSelEnd)
            SetSelection(fSelStart, fSelEnd + 1);
        Delete();
    } else if (static_cast<unsigned char>(key) >= 0x20 || key == B_ENTER || key == B_TAB) {
        Delete();
        Insert(bytes, numBytes);
    } else
        return;
    ScrollToSelection();
}

// Not editable, the keys move the view rather than a caret; Ctrl+Home and Ctrl+End also put the insertion
// point at the start or the end, where new text then keeps it in view.
void BTextView::ScrollByKey(char key, int32 modifiers)
{
    BRect visible = Bounds();
    float page = std::max(fLineHeight, visible.Height() + 1 - fLineHeight);
    float x = visible.left;
    double y = double(fScrollTop);
    switch (key) {
    case B_UP_ARROW:
        y -= fLineHeight;
        break;
    case B_DOWN_ARROW:
        y += fLineHeight;
        break;
    case B_LEFT_ARROW:
        x -= fAdvance;
        break;
    case B_RIGHT_ARROW:
        x += fAdvance;
        break;
    case B_PAGE_UP:
        y -= page;
        break;
    case B_PAGE_DOWN:
        y += page;
        break;
    case B_HOME:
        x = 0;
        y = 0;
        if (HasControl(modifiers))
            SetSelection(0, 0);
        break;
    case B_END:
        x = 0;
        y = MaxScrollY();
        if (HasControl(modifiers))
            SetSelection(TextLength(), TextLength());
        break;
    default:
        return;
    }
    ScrollToClamped(x, y);
}

// Scrolls by itself rather than through the bars, whose float values lose single lines far down a long
// log. Three lines or columns a notch, as the bars step.
bool BTextView::ScrollByWheel(const BMessage* message)
{
    float dx = message->GetFloat("be:wheel_delta_x", 0);
    float dy = message->GetFloat("be:wheel_delta_y", 0);
    if ((message->GetInt32("modifiers", 0) & B_SHIFT_KEY) != 0 && dx == 0)
        std::swap(dx, dy);
    if (dx == 0 && dy == 0)
        return false;
    ScrollToClamped(Bounds().left + dx * 3 * fAdvance, double(fScrollTop) + dy * 3 * fLineHeight);
    return true;
}

void BTextView::MessageReceived(BMessage* message)
{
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
