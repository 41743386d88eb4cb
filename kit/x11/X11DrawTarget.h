#pragma once

// Paints into a window's back buffer: rectangles and text through Xft (Render), lines and triangles
// through a core GC, both clipped alike.

#include <WindowBackend.h>

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

#include <cmath>

namespace kit::x11 {

// A window coordinate to the nearest whole pixel, for drawing and for the window's own geometry alike.
inline int Round(float coordinate)
{
    return int(std::lround(coordinate));
}

class X11DrawTarget : public kit::DrawTarget {
public:
    X11DrawTarget(Display* display, Visual* visual, Colormap colormap, XftFont* font, float advance);
    ~X11DrawTarget() override;
    X11DrawTarget(const X11DrawTarget&) = delete;
    X11DrawTarget& operator=(const X11DrawTarget&) = delete;

    // Draws into `pixmap` from now on (the back buffer is re-created when the window is resized).
    void SetDrawable(Pixmap pixmap);

    void SetClip(BRect clip) override;
    void FillRect(BRect rect, rgb_color color) override;
    void StrokeLine(BPoint start, BPoint end, rgb_color color) override;
    void FillTriangle(BPoint a, BPoint b, BPoint c, rgb_color color) override;
    void DrawString(const char* text, int32 length, BPoint where, rgb_color color) override;
    void DrawText(const char* text, int32 length, BPoint where, rgb_color color) override;

private:
    XftColor MakeColor(rgb_color color) const;
    unsigned long Pixel(rgb_color color) const;

    Display* fDisplay;
    Visual* fVisual;
    Colormap fColormap;
    XftFont* fFont;
    float fAdvance;
    Pixmap fPixmap = None;
    XftDraw* fDraw = nullptr;
    GC fGC = nullptr;
    bool fClippedAway = false;
    FT_UInt fGlyphs[256];
};

} // namespace kit::x11
