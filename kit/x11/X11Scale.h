#pragma once

// Logical units and device pixels.
//
// The kit measures in logical units, a 96th of an inch as the display reckons it; the backend turns them into
// the display's pixels at its edge, so that everything above it (views, text, scroll bars, their layout and
// hit testing) is the same at any resolution. A logical pixel's edges land on whole device pixels: logical
// coordinate x starts at device pixel round(x * factor), and a device pixel belongs to the logical pixel that
// covers its centre. At a factor of 1 both are the identity.
//
// The display's resolution is read once per process, from the first connection that asks, and used for every
// window: Xft.dpi from the resource database when it is set, else the screen's own. Fonts are opened at that
// resolution itself; geometry scales by a factor snapped to quarters and never below 1 (a screen that reports
// 100 dpi draws as one at 96), so that lines and edges stay sharp.

#include <Rect.h>

#include <X11/Xlib.h>

namespace kit::x11 {

class Scale {
public:
    explicit Scale(double factor = 1)
        : fFactor(factor)
    {
    }

    double Factor() const { return fFactor; }

    // The device pixel where logical coordinate `x` begins.
    int ToDevice(float x) const;
    // The device pixels an inclusive logical extent covers (a BRect's width: logical pixels - 1), at least 1.
    int Pixels(float extent) const;
    // The logical pixel that holds device pixel `pixel`.
    float ToLogical(int pixel) const;
    // The logical point of a device point (pointer positions, window positions).
    BPoint ToLogical(int x, int y) const { return BPoint(ToLogical(x), ToLogical(y)); }

    // The device pixels of a logical rectangle with inclusive edges; width or height 0 when it covers none.
    struct DeviceRect {
        int x;
        int y;
        int width;
        int height;
    };
    DeviceRect ToDevice(BRect rect) const;
    // Where the centre of the logical pixel at `coordinate` lies in device coordinates, for the ends of
    // lines drawn more than one device pixel thick.
    int CentreOf(float coordinate) const;

private:
    double fFactor;
};

// The factor for a resolution: dpi / 96 to the nearest quarter, at least 1.
double FactorForDpi(double dpi);

// The display's resolution in dots per inch and its scale, read once per process (see above).
double DisplayDpi(Display* display);
Scale DisplayScale(Display* display);

} // namespace kit::x11
