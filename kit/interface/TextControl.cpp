/*
 * A one-line text field with an optional label to its left. The LineEditor holds text, caret and
 * selection, while this class maps between pixels, columns and offsets, scrolls by fScrollColumn
 * and turns mouse, key and message input into editor calls. Edits from the user end in Edited,
 * which scrolls to the caret, redraws, offers the selection and sends the modification message.
 * Drawing and hit testing both count one CharWidth per column and must agree on it.
 */
#include <TextControl.h>

#include <AppDefs.h>
#include <Message.h>
#include <Window.h>

#include "LineEditor.h"
#include "Modifiers.h"
#include "WindowAccess.h"

#include <algorithm>
#include <cmath>

namespace {

const float kLabelGap = 6; // between the label and the field
const float kTextInset = 4; // between the field's edge and its text
const float kPreferredColumns = 24;

} // namespace

BTextControl::BTextControl(BRect frame, const char* name, const char* label, const char* text,
    BMessage* message, uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags)
    , fEditor(std::make_unique<kit::LineEditor>())
{
    SetViewColor(kit::look::kPanel);
    fEditor->SetText(text != nullptr ? text : "");
}

BTextControl::~BTextControl() = default;

// Bypasses Edited, so a change made by the program sends no modification message.
void BTextControl::SetText(const char* text)
{
    fEditor->SetText(text != nullptr ? text : "");
    fScrollColumn = 0;
    KeepCaretVisible();
    Invalidate();
}

const char* BTextControl::Text() const
{
    return fEditor->Text().c_str();
}

void BTextControl::SetModificationMessage(BMessage* message)
{
    // Takes ownership of the message; null turns the notifications off.
    fModificationMessage.reset(message);
}

void BTextControl::SetDivider(float position)
{
    fDivider = std::max(0.0f, position);
    Invalidate();
}

float BTextControl::Divider() const
{
    // A negative fDivider leaves the position to the label's width; SetDivider clamps to 0, so a
    // position once set stays in force.
    if (fDivider >= 0)
        return fDivider;
    return Label()[0] != '\0' ? std::ceil(StringWidth(Label()) + kLabelGap) : 0;
}

void BTextControl::Select(int32 start, int32 end)
{
    // Negative offsets become 0 first, as a cast to size_t would make them huge.
    fEditor->Select(size_t(std::max(0, start)), size_t(std::max(0, end)));
    KeepCaretVisible();
    Invalidate();
}

void BTextControl::SelectAll()
{
    fEditor->SelectAll();
    KeepCaretVisible();
    Invalidate();
}

void BTextControl::GetSelection(int32* start, int32* end) const
{
    if (start != nullptr)
        *start = int32(fEditor->SelectionStart());
    if (end != nullptr)
        *end = int32(fEditor->SelectionEnd());
}

std::string BTextControl::SelectedText() const
{
    return fEditor->SelectedText();
}

void BTextControl::MakeFocus(bool focus)
{
    // Read before the base call so that only gaining focus selects the text; a repeated call
    // leaves the selection alone.
    bool had = IsFocus();
    BControl::MakeFocus(focus);
    if (focus && !had)
        SelectAll();
}

BRect BTextControl::FieldRect() const
{
    BRect bounds = Bounds();
    return BRect(bounds.left + Divider(), bounds.top, bounds.right, bounds.bottom);
}

float BTextControl::TextLeft() const
{
    return FieldRect().left + kTextInset;
}

size_t BTextControl::VisibleColumns() const
{
    // A field spanning 0 to 87 covers 88 pixels; less 8 of inset that leaves 80, or 10 columns at
    // 8 pixels each. At least one column is reported, however narrow the field.
    float width = FieldRect().Width() + 1 - 2 * kTextInset;
    return size_t(std::max(1.0f, std::floor(width / std::max(1.0f, CharWidth()))));
}

size_t BTextControl::OffsetAt(BPoint where) const
{
    // Rounds to the nearest gap between characters: 13 pixels in at 8 per column is 1.6, so the
    // caret goes to column 2 of those shown.
    float column = std::round((where.x - TextLeft()) / std::max(1.0f, CharWidth()));
    size_t shown = size_t(std::max(0.0f, column)) + fScrollColumn;
    return fEditor->OffsetAtColumn(shown);
}

// The caret may stand one column past the last character shown, where the next one typed goes.
void BTextControl::KeepCaretVisible()
{
    size_t caret = fEditor->ColumnOf(fEditor->Caret());
    size_t visible = VisibleColumns();
    if (caret < fScrollColumn)
        fScrollColumn = caret;
    else if (caret >= fScrollColumn + visible)
        fScrollColumn = caret - visible + 1;
    // Once the text and the caret's extra column fit, scrolling back to 0 shows the start again,
    // for instance after a deletion.
    size_t total = fEditor->ColumnOf(fEditor->Text().size());
    if (total + 1 <= visible)
        fScrollColumn = 0;
}

void BTextControl::Draw(BRect)
{
    BRect bounds = Bounds();
    font_height font;
    GetFontHeight(&font);
    float lineHeight = LineHeight();
    float baseline
        = std::round(bounds.top + std::max(0.0f, (bounds.Height() + 1 - lineHeight) / 2)) + font.ascent;
    SetHighColor(IsEnabled() ? kit::look::kText : kit::look::kDisabledText);
    if (Label()[0] != '\0')
        DrawString(Label(), BPoint(bounds.left, baseline));

    BRect field = FieldRect();
    FillRect(field, kit::look::kField);
    SetHighColor(IsFocus() ? kit::look::kFocus : kit::look::kEdge);
    StrokeRect(field);

    const std::string& text = fEditor->Text();
    float advance = CharWidth();
    float left = TextLeft();
    size_t visible = VisibleColumns();
    size_t first = fScrollColumn;
    size_t selStart = fEditor->ColumnOf(fEditor->SelectionStart());
    size_t selEnd = fEditor->ColumnOf(fEditor->SelectionEnd());
    // Clips the selection to the columns shown: 5 to 40 seen from column 10 with 20 visible
    // becomes 10 to 30. A selection out of sight gives from >= to and draws nothing.
    size_t from = std::max(selStart, first);
    size_t to = std::min(selEnd, first + visible);
    float top = std::round(baseline - font.ascent);
    if (from < to) {
        FillRect(BRect(left + float(from - first) * advance, top, left + float(to - first) * advance - 1,
                     top + lineHeight - 1),
            kit::look::kSelection);
    }
    size_t start = fEditor->OffsetAtColumn(first);
    size_t end = fEditor->OffsetAtColumn(first + visible);
    SetHighColor(IsEnabled() ? kit::look::kText : kit::look::kDisabledText);
    DrawString(text.data() + start, int32(end - start), BPoint(left, baseline));

    size_t caret = fEditor->ColumnOf(fEditor->Caret());
    if (IsFocus() && !fEditor->HasSelection() && caret >= first && caret <= first + visible) {
        float x = left + float(caret - first) * advance - 1;
        SetHighColor(kit::look::kText);
        StrokeLine(BPoint(x, top), BPoint(x, top + lineHeight - 1));
    }
}

void BTextControl::MouseDown(BPoint where)
{
    if (!IsEnabled())
        return;
    // Focus comes first: gaining it selects everything, which the caret or selection set below for
    // this click then replaces.
    MakeFocus(true);
    BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
    // Without a current message the press counts as a single primary click.
    int32 buttons = message != nullptr ? message->GetInt32("buttons", B_PRIMARY_MOUSE_BUTTON) : 1;
    int32 clicks = message != nullptr ? message->GetInt32("clicks", 1) : 1;
    int32 modifiers = kit::ModifiersOf(Window() != nullptr ? Window()->CurrentMessage() : nullptr);
    size_t offset = OffsetAt(where);
    if ((buttons & B_TERTIARY_MOUSE_BUTTON) != 0) {
        // The caret is placed before the request, because pasted text goes in where the editor
        // stands.
        fEditor->SetCaret(offset, false);
        Paste(true);
        Invalidate();
        return;
    }
    if ((buttons & B_PRIMARY_MOUSE_BUTTON) == 0)
        return;
    if (clicks >= 3)
        fEditor->SelectAll();
    else if (clicks == 2)
        fEditor->SelectWordAt(offset);
    else if ((modifiers & B_SHIFT_KEY) != 0)
        fEditor->ExtendTo(offset);
    else
        fEditor->SetCaret(offset, false);
    // Drags start from single clicks, so a small movement after a double or triple click can't
    // disturb what it selected.
    fDragging = clicks == 1;
    Edited(false, fEditor->HasSelection());
}

void BTextControl::MouseMoved(BPoint where, uint32, const BMessage*)
{
    if (!fDragging)
        return;
    size_t caret = fEditor->Caret();
    fEditor->SetCaret(OffsetAt(where), true);
    // PRIMARY isn't claimed during the drag; MouseUp does it once at the end.
    if (fEditor->Caret() != caret)
        Edited(false, false);
}

void BTextControl::MouseUp(BPoint)
{
    if (!fDragging)
        return;
    fDragging = false;
    if (fEditor->HasSelection())
        kit::WindowAccess::ClaimPrimary(Window(), this);
}

void BTextControl::KeyDown(const char* bytes, int32 numBytes)
{
    if (bytes == nullptr || numBytes <= 0 || !IsEnabled())
        return;
    int32 modifiers = kit::ModifiersOf(Window() != nullptr ? Window()->CurrentMessage() : nullptr);
    // The control handler goes first and declines keys such as the arrows, which the editing
    // handler then moves by word.
    if (numBytes == 1 && (HandleControlKey(bytes[0], modifiers) || HandleEditingKey(bytes[0], modifiers)))
        return;
    // Ctrl combinations that neither handler took are dropped instead of typed.
    if (kit::HasControl(modifiers))
        return;
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and pass
    // for control characters.
    if (uint8(bytes[0]) < 0x20 || bytes[0] == 0x7F) {
        BControl::KeyDown(bytes, numBytes);
        return;
    }
    Edited(fEditor->Insert(std::string_view(bytes, size_t(numBytes))), false);
}

// Ctrl with a letter: the clipboard and select-all.
bool BTextControl::HandleControlKey(char key, int32 modifiers)
{
    if (!kit::HasControl(modifiers))
        return false;
    switch (key) {
    case 'a':
    case 'A':
        fEditor->SelectAll();
        Edited(false, true);
        return true;
    case 'c':
    case 'C':
        Copy();
        return true;
    case 'x':
    case 'X':
        // Copies before deleting, while the selection still exists.
        Copy();
        Edited(fEditor->DeleteSelection(), false);
        return true;
    case 'v':
    case 'V':
        Paste(false);
        return true;
    case B_INSERT:
        Copy();
        return true;
    default:
        return false;
    }
}

bool BTextControl::HandleEditingKey(char key, int32 modifiers)
{
    bool extend = (modifiers & B_SHIFT_KEY) != 0;
    bool word = kit::HasControl(modifiers);
    switch (key) {
    case B_LEFT_ARROW:
        fEditor->MoveLeft(extend, word);
        Edited(false, extend);
        return true;
    case B_RIGHT_ARROW:
        fEditor->MoveRight(extend, word);
        Edited(false, extend);
        return true;
    case B_HOME:
        fEditor->Home(extend);
        Edited(false, extend);
        return true;
    case B_END:
        fEditor->End(extend);
        Edited(false, extend);
        return true;
    case B_BACKSPACE:
        Edited(fEditor->Backspace(), false);
        return true;
    case B_DELETE:
        Edited(fEditor->Delete(), false);
        return true;
    case B_INSERT:
        if (extend)
            Paste(false);
        return true;
    case B_ENTER:
        Invoke();
        return true;
    default:
        return false;
    }
}

// Edits pass the editor's result as textChanged and caret moves pass false, so moving the caret
// sends no modification message. The message goes last, when the scroll position and selection are
// already up to date for whoever receives it.
void BTextControl::Edited(bool textChanged, bool offerSelection)
{
    KeepCaretVisible();
    Invalidate();
    if (offerSelection && fEditor->HasSelection() && Window() != nullptr)
        kit::WindowAccess::ClaimPrimary(Window(), this);
    if (textChanged && fModificationMessage != nullptr)
        Invoke(fModificationMessage.get());
}

void BTextControl::Copy()
{
    // Without a selection the clipboard keeps what it has.
    if (fEditor->HasSelection() && Window() != nullptr)
        kit::WindowAccess::SetClipboard(Window(), fEditor->SelectedText());
}

// Inserts nothing itself: text goes in when MessageReceived gets a B_PASTE with a "text" string.
void BTextControl::Paste(bool primary)
{
    if (Window() != nullptr)
        kit::WindowAccess::RequestPaste(Window(), this, primary);
}

void BTextControl::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case B_PASTE: {
        const char* text = message->FindString("text");
        if (text != nullptr)
            Edited(fEditor->Insert(text), false);
        break;
    }
    case B_COPY:
        Copy();
        break;
    case B_CUT:
        Copy();
        Edited(fEditor->DeleteSelection(), false);
        break;
    case B_SELECT_ALL:
        fEditor->SelectAll();
        Edited(false, true);
        break;
    default:
        BControl::MessageReceived(message);
        break;
    }
}

void BTextControl::GetPreferredSize(float* width, float* height)
{
    // With no label, no divider set and 8-pixel characters, 24 columns plus 8 of inset are 200
    // pixels, a width of 199.
    if (width != nullptr)
        *width = std::ceil(Divider() + kPreferredColumns * CharWidth() + 2 * kTextInset) - 1;
    if (height != nullptr)
        *height = LineHeight() + 6 - 1;
}
