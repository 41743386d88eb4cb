#pragma once

// Paints into a window's back buffer: rectangles and text through Xft (Render), lines and triangles
// through a core GC, both clipped alike. Coordinates come in logical units and are drawn in device pixels
// (X11Scale.h).

#include "X11Font.h"
#include "X11Scale.h"

#include <WindowBackend.h>

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

#include <cmath>

namespace kit::x11 {

// A device coordinate to the nearest whole pixel.
inline int Round(float coordinate)
{
    return int(std::lround(coordinate));
}

// Control characters (C0, DEL and C1) have no glyph of their own: they are drawn as blank cells, never as a
// font's missing-glyph box.
inline bool IsBlankCell(uint32 code)
{
    return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

class X11DrawTarget : public kit::DrawTarget {
public:
    X11DrawTarget(Display* display, Visual* visual, Colormap colormap, FontSet* fonts, Scale scale);
    ~X11DrawTarget() override;
    X11DrawTarget(const X11DrawTarget&) = delete;
    X11DrawTarget& operator=(const X11DrawTarget&) = delete;

    // Draws into `drawable` from now on: the back buffer, re-made when the window is resized, or the window
    // itself when it has none; None draws nothing.
    void SetDrawable(Drawable drawable);

    void SetClip(BRect clip) override;
    void SetFontSize(float size) override;
    void FillRect(BRect rect, rgb_color color) override;
    void StrokeLine(BPoint start, BPoint end, rgb_color color) override;
    void FillTriangle(BPoint a, BPoint b, BPoint c, rgb_color color) override;
    void DrawString(const char* text, int32 length, BPoint where, rgb_color color) override;
    void DrawText(const char* text, int32 length, BPoint where, rgb_color color) override;

private:
    void FillDevice(const Scale::DeviceRect& rect, rgb_color color);
    XPoint DevicePoint(BPoint point) const;
    XftColor MakeColor(rgb_color color) const;
    unsigned long Pixel(rgb_color color) const;

    Display* fDisplay;
    Visual* fVisual;
    Colormap fColormap;
    FontSet* fFonts;
    const FontFace* fFace;
    Scale fScale;
    Drawable fPixmap = None;
    XftDraw* fDraw = nullptr;
    GC fGC = nullptr;
    bool fClippedAway = false;
};

} // namespace kit::x11
