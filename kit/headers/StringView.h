#pragma once

// BStringView: text that a person reads and cannot change (a label, a status line): one line, or one for
// each "\n" in it, drawn from the top and centred as a block in the view's height.
//
// Threads: as BView; once attached, only the window's thread, with the window locked.

#include <View.h>

#include <string>

class BStringView : public BView {
public:
    BStringView(BRect frame, const char* name, const char* text,
        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW);
    ~BStringView() override;

    void SetText(const char* text);
    const char* Text() const { return fText.c_str(); }

    void Draw(BRect updateRect) override;
    void GetPreferredSize(float* width, float* height) override;

private:
    std::string fText;
};
