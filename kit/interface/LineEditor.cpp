/*
 * Edits one line of UTF-8 text through a caret and an anchor, both byte offsets, with the
 * selection lying between them. Incoming text passes through OneLine and incoming offsets through
 * Snap, which keeps the caret at the start of a character. A word picked by SelectWordAt is
 * remembered, and ExtendTo then grows the selection around it until the caret is set anew or text
 * is inserted.
 */
#include "LineEditor.h"

#include "Utf8.h"
#include "Words.h"

#include <algorithm>

namespace kit {

namespace {

std::string OneLine(std::string_view text)
{
    std::string line(text);
    // Each control byte becomes one space, so the length stays the same: "\r\n" turns into two
    // spaces. Without the cast, bytes beyond ASCII could be negative and be blanked too.
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    }
    return line;
}

} // namespace

void LineEditor::SetText(std::string_view text)
{
    fText = OneLine(text);
    fCaret = fAnchor = fText.size();
    fWordPicked = false;
}

std::string LineEditor::SelectedText() const
{
    return fText.substr(SelectionStart(), SelectionEnd() - SelectionStart());
}

// Offsets inside a character go back to its start.
size_t LineEditor::Snap(size_t offset) const
{
    offset = std::min(offset, fText.size());
    size_t start = 0;
    // Characters vary in length, so the walk begins at the start of the text. In "aéb", where é
    // takes bytes 1 and 2, offset 2 goes back to 1.
    while (start < offset) {
        size_t next = start + utf8::CharLength(fText, start);
        if (next > offset)
            break;
        start = next;
    }
    return start;
}

void LineEditor::SetCaret(size_t offset, bool extend)
{
    fCaret = Snap(offset);
    if (!extend)
        fAnchor = fCaret;
    fWordPicked = false;
}

void LineEditor::Select(size_t start, size_t end)
{
    fAnchor = Snap(std::min(start, end));
    fCaret = Snap(std::max(start, end));
    fWordPicked = false;
}

// Ctrl+arrows stop at the parts of a word (letters, digits, bytes beyond ASCII and "_"), finer than a double
// click takes: editing a query, one changes one field of an address or one number of an interface.
bool LineEditor::InWord(size_t offset) const
{
    // The offset must be below the text's size; callers test that first.
    unsigned char byte = static_cast<unsigned char>(fText[offset]);
    return byte >= 0x80 || words::IsLetter(char(byte)) || byte == '_';
}

size_t LineEditor::WordStartBefore(size_t offset) const
{
    // Separators go first, then the word: in "foo bar " offset 8 moves to 7, then to 4.
    while (offset > 0 && !InWord(offset - 1))
        offset--;
    while (offset > 0 && InWord(offset - 1))
        offset--;
    return Snap(offset);
}

size_t LineEditor::WordEndAfter(size_t offset) const
{
    while (offset < fText.size() && !InWord(offset))
        offset++;
    while (offset < fText.size() && InWord(offset))
        offset++;
    return Snap(offset);
}

// A double click takes a word as the log does (Words.h): what it takes there it takes here.
void LineEditor::SelectWordAt(size_t offset)
{
    offset = Snap(offset);
    size_t start = offset;
    size_t end = offset;
    // At the end of the text there is no character to look at, and the pick is an empty one there.
    if (offset < fText.size()) {
        auto at = [this](int64 index) { return fText[size_t(index)]; };
        int64 length = int64(fText.size());
        start = size_t(words::RunStart(at, 0, int64(offset), length));
        end = size_t(words::RunEnd(at, int64(offset), length));
    }
    Select(start, end);
    // Select clears this flag, so it is set afterwards.
    fWordPicked = true;
    fWordStart = fAnchor;
    fWordEnd = fCaret;
}

void LineEditor::ExtendTo(size_t offset)
{
    offset = Snap(offset);
    if (!fWordPicked) {
        fCaret = offset;
        return;
    }
    // The picked word stays selected whichever way the drag goes. With 4 to 7 picked, offset 2
    // gives anchor 7 and caret 2, offset 10 gives anchor 4 and caret 10, and offset 5 leaves 4 to
    // 7.
    fAnchor = offset < fWordStart ? fWordEnd : fWordStart;
    fCaret = offset < fWordStart || offset > fWordEnd ? offset : fWordEnd;
}

void LineEditor::MoveLeft(bool extend, bool word)
{
    // A plain arrow only collapses the selection to its near edge, without a further step.
    if (HasSelection() && !extend && !word) {
        SetCaret(SelectionStart(), false);
        return;
    }
    SetCaret(word ? WordStartBefore(fCaret) : utf8::PreviousStart(fText, fCaret), extend);
}

void LineEditor::MoveRight(bool extend, bool word)
{
    if (HasSelection() && !extend && !word) {
        SetCaret(SelectionEnd(), false);
        return;
    }
    SetCaret(word ? WordEndAfter(fCaret) : fCaret + utf8::CharLength(fText, fCaret), extend);
}

bool LineEditor::DeleteSelection()
{
    if (!HasSelection())
        return false;
    size_t start = SelectionStart();
    fText.erase(start, SelectionEnd() - start);
    fCaret = fAnchor = start;
    fWordPicked = false;
    return true;
}

bool LineEditor::Insert(std::string_view text)
{
    // Replacing a selection with empty text still counts as a change. The caret is now where the
    // selection began, ready for the insertion.
    bool changed = DeleteSelection();
    if (text.empty())
        return changed;
    std::string line = OneLine(text);
    fText.insert(fCaret, line);
    fCaret += line.size();
    fAnchor = fCaret;
    fWordPicked = false;
    return true;
}

bool LineEditor::Backspace()
{
    if (DeleteSelection())
        return true;
    if (fCaret == 0)
        return false;
    size_t start = utf8::PreviousStart(fText, fCaret);
    fText.erase(start, fCaret - start);
    fCaret = fAnchor = start;
    fWordPicked = false;
    return true;
}

bool LineEditor::Delete()
{
    if (DeleteSelection())
        return true;
    if (fCaret >= fText.size())
        return false;
    // What goes lies after the caret, so caret and anchor stay put.
    fText.erase(fCaret, utf8::CharLength(fText, fCaret));
    return true;
}

size_t LineEditor::ColumnOf(size_t offset) const
{
    // Columns count characters, not bytes: in "aéb" offset 3 is column 2.
    return utf8::CountChars(std::string_view(fText).substr(0, std::min(offset, fText.size())));
}

size_t LineEditor::OffsetAtColumn(size_t column) const
{
    size_t offset = 0;
    // A column past the last character gives the end of the text.
    for (size_t i = 0; i < column && offset < fText.size(); i++)
        offset += utf8::CharLength(fText, offset);
    return offset;
}

} // namespace kit
