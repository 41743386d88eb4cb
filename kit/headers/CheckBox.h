#pragma once

// BCheckBox: a box with a label that is on (B_CONTROL_ON) or off. A click on the box or its label, or Space
// while it has the focus, turns it over and sends its message with the new "be:value".
//
// Threads: as BView; once attached, only the window's thread, with the window locked.

#include <Control.h>

class BCheckBox : public BControl {
public:
    BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BCheckBox() override;

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MouseUp(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void GetPreferredSize(float* width, float* height) override;

private:
    void Toggle();

    bool fTracking = false;
    bool fPressed = false;
};
