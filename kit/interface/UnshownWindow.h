#pragma once

// What a window stands on when the display would not make it: nothing is shown, nothing is drawn, nothing
// comes in. The window can still be built, asked about and quit, so that a program whose later window
// failed goes on without it (BWindow::InitCheck tells it so).
//
// Threads: as any backend.

#include "WindowBackend.h"

namespace kit {

class UnshownWindow : public WindowBackend {
public:
    void SetTitle(const char*) override { }
    void Show() override { }
    void Hide() override { }
    void Activate() override { }
    void MoveTo(BPoint) override { }
    void ResizeTo(float, float) override { }

    int ConnectionFd() const override { return -1; }
    void ProcessEvents() override { }
    void Flush() override { }

    DrawTarget* BeginPaint() override { return &fNowhere; }
    void EndPaint(BRect) override { }
    FontMetrics Font(float) const override { return FontMetrics(); }

    void SetClipboard(TextRange) override { }
    void ClaimPrimary() override { }
    bool ClaimLaunch(const std::string&) override { return true; }

private:
    class Nowhere : public DrawTarget {
    public:
        void SetClip(BRect) override { }
        void FillRect(BRect, rgb_color) override { }
        void StrokeLine(BPoint, BPoint, rgb_color) override { }
        void FillTriangle(BPoint, BPoint, BPoint, rgb_color) override { }
        void DrawString(const char*, int32, BPoint, rgb_color) override { }
    };
    Nowhere fNowhere;
};

} // namespace kit
