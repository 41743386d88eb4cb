#include "X11Scale.h"

#include <X11/Xresource.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace kit::x11 {

namespace {

const double kLogicalDpi = 96;

double ResourceDpi(Display* display)
{
    // XResourceManagerString is the RESOURCE_MANAGER property as read when the connection opened: what
    // xrdb (and desktop settings daemons) publish, Xft.dpi among it.
    const char* resources = XResourceManagerString(display);
    if (!resources)
        return 0;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (!database)
        return 0;
    double dpi = 0;
    char* type = nullptr;
    XrmValue value;
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
        dpi = strtod(value.addr, nullptr);
    XrmDestroyDatabase(database);
    return dpi > 0 && dpi < 1000 ? dpi : 0;
}

double ReadDpi(Display* display)
{
    double dpi = ResourceDpi(display);
    if (dpi > 0)
        return dpi;
    int screen = DefaultScreen(display);
    int heightMm = DisplayHeightMM(display, screen);
    if (heightMm <= 0)
        return kLogicalDpi;
    dpi = DisplayHeight(display, screen) * 25.4 / heightMm;
    return dpi > 0 && dpi < 1000 ? dpi : kLogicalDpi;
}

} // namespace

// Rounding half up throughout, so that an edge one logical unit further is exactly one unit's pixels
// further, negative coordinates included.
int Scale::ToDevice(float x) const
{
    return int(std::floor(double(x) * fFactor + 0.5));
}

int Scale::Pixels(float extent) const
{
    return std::max(1, ToDevice(extent + 1) - ToDevice(0));
}

// Device pixel p starts a logical pixel's span when round(L * factor) = p; it belongs to the last L whose
// span starts at or before it: L < (p + 0.5) / factor.
float Scale::ToLogical(int pixel) const
{
    return float(std::ceil((pixel + 0.5) / fFactor) - 1);
}

Scale::DeviceRect Scale::ToDevice(BRect rect) const
{
    int left = ToDevice(rect.left);
    int top = ToDevice(rect.top);
    int right = ToDevice(rect.right + 1);
    int bottom = ToDevice(rect.bottom + 1);
    return DeviceRect { left, top, std::max(0, right - left), std::max(0, bottom - top) };
}

int Scale::CentreOf(float coordinate) const
{
    return int(std::floor((double(coordinate) + 0.5) * fFactor + 0.5));
}

double FactorForDpi(double dpi)
{
    return std::max(1.0, std::round(dpi / kLogicalDpi * 4) / 4);
}

double DisplayDpi(Display* display)
{
    static std::once_flag once;
    static double dpi = kLogicalDpi;
    std::call_once(once, [display] { dpi = ReadDpi(display); });
    return dpi;
}

Scale DisplayScale(Display* display)
{
    return Scale(FactorForDpi(DisplayDpi(display)));
}

} // namespace kit::x11
