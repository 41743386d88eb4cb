#pragma once

// BTextControl: a label and a field of one line of editable text.
//
// The field has a caret and a selection, and takes what a person types through the display's input method
// (any UTF-8), or pastes. Keys: the arrows move by a character (with Ctrl by a word), Home and End to the
// ends, Shift extends the selection with any of them; Backspace and Delete; Ctrl+A selects all, Ctrl+C and
// Ctrl+Insert copy, Ctrl+X cuts, Ctrl+V and Shift+Insert paste the clipboard. The mouse places the caret,
// drags a selection, double-clicks a word, triple-clicks everything; the middle button pastes PRIMARY. A
// selection made by the person is offered as PRIMARY. Line breaks in pasted text become spaces.
//
// Return sends the control's message (unless the window has a default button, which Return presses). Every
// change to the text made by the person sends the modification message, when one is set. Taking the focus
// selects the whole text, so that typing replaces it.
//
// Threads: as BView; once attached, only the window's thread, with the window locked.

#include <Control.h>

#include <memory>
#include <string>

namespace kit {
class LineEditor;
}

class BTextControl : public BControl {
public:
    BTextControl(BRect frame, const char* name, const char* label, const char* text, BMessage* message,
        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BTextControl() override;

    // Replaces the text; sends no message.
    virtual void SetText(const char* text);
    const char* Text() const;
    // Takes ownership; null sends nothing on changes.
    void SetModificationMessage(BMessage* message);
    BMessage* ModificationMessage() const { return fModificationMessage.get(); }
    // Where the field begins, in the control's coordinates; by default just after the label.
    void SetDivider(float position);
    float Divider() const;

    // Byte offsets into Text().
    void Select(int32 start, int32 end);
    void SelectAll();
    void GetSelection(int32* start, int32* end) const;
    std::string SelectedText() const override;

    void MakeFocus(bool focus = true) override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MouseUp(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void MessageReceived(BMessage* message) override;
    void GetPreferredSize(float* width, float* height) override;

private:
    BRect FieldRect() const;
    float TextLeft() const;
    size_t VisibleColumns() const;
    size_t OffsetAt(BPoint where) const;
    bool HandleControlKey(char key, int32 modifiers);
    bool HandleEditingKey(char key, int32 modifiers);
    // After the person changed the text or the selection: keep the caret in view, offer the selection,
    // tell the target of a change.
    void Edited(bool textChanged, bool offerSelection);
    void KeepCaretVisible();
    void Copy();
    void Paste(bool primary);

    std::unique_ptr<kit::LineEditor> fEditor;
    std::unique_ptr<BMessage> fModificationMessage;
    float fDivider = -1; // -1: after the label
    size_t fScrollColumn = 0; // the first column shown
    bool fDragging = false;
};
