#pragma once

// The editing of one line of UTF-8 text, as a text field does it: a caret, a selection from an anchor, and
// the moves and changes keys make. Offsets are byte offsets, always at the start of a character. Nothing
// here draws or knows of windows, so that the rules can be tested alone.

#include <SupportDefs.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace kit {

class LineEditor {
public:
    const std::string& Text() const { return fText; }
    // Replaces everything; the caret goes to the end.
    void SetText(std::string_view text);

    size_t Caret() const { return fCaret; }
    size_t SelectionStart() const { return std::min(fCaret, fAnchor); }
    size_t SelectionEnd() const { return std::max(fCaret, fAnchor); }
    bool HasSelection() const { return fCaret != fAnchor; }
    std::string SelectedText() const;

    // Puts the caret at `offset` (snapped to a character start); `extend` keeps the anchor, selecting.
    void SetCaret(size_t offset, bool extend);
    void Select(size_t start, size_t end);
    void SelectAll() { Select(0, fText.size()); }
    void SelectWordAt(size_t offset);
    // A shift-click: the caret goes to `offset` and the selection stretches from the anchor. A word picked
    // by SelectWordAt stays whole, whichever side of it the click lands.
    void ExtendTo(size_t offset);

    // Moves by a character, or by a word with `word`; without `extend` a selection collapses to its edge.
    void MoveLeft(bool extend, bool word);
    void MoveRight(bool extend, bool word);
    void Home(bool extend) { SetCaret(0, extend); }
    void End(bool extend) { SetCaret(fText.size(), extend); }

    // Typing and pasting replace the selection. The line stays one line: line breaks and other control
    // characters become spaces. Each returns true when the text changed.
    bool Insert(std::string_view text);
    bool Backspace();
    bool Delete();
    bool DeleteSelection();

    // Characters before `offset`: its column in a fixed-width font.
    size_t ColumnOf(size_t offset) const;
    // The offset nearest to a column, clamped to the text.
    size_t OffsetAtColumn(size_t column) const;

private:
    size_t Snap(size_t offset) const;
    bool InWord(size_t offset) const;
    size_t WordStartBefore(size_t offset) const;
    size_t WordEndAfter(size_t offset) const;

    std::string fText;
    size_t fCaret = 0;
    size_t fAnchor = 0;
    // The word SelectWordAt picked, until the caret or the anchor moves another way than by ExtendTo.
    bool fWordPicked = false;
    size_t fWordStart = 0;
    size_t fWordEnd = 0;
};

} // namespace kit
