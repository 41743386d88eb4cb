#pragma once

// BButton: a push button. A click (press and release over it), or Space or Return while it has the focus,
// sends its message. The default button of a window (MakeDefault) is drawn with a heavier frame and is
// pressed by Return wherever the focus is.
//
// A click does not take the keyboard focus: a person typing in a field can press a button and type on.
//
// Threads: as BView; once attached, only the window's thread, with the window locked.

#include <Control.h>

class BButton : public BControl {
public:
    BButton(BRect frame, const char* name, const char* label, BMessage* message,
        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BButton() override;

    virtual void MakeDefault(bool isDefault);
    bool IsDefault() const { return fDefault; }

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MouseUp(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void GetPreferredSize(float* width, float* height) override;

private:
    void SetPressed(bool pressed);

    bool fDefault = false;
    bool fTracking = false;
    bool fPressed = false;
};
