#include "X11Font.h"

#include <X11/Xresource.h>

#include <cstdio>
#include <cstdlib>

namespace kit::x11 {

std::mutex& XftLock()
{
    static std::mutex lock;
    return lock;
}

namespace {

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

} // namespace

double ScreenDpi(Display* display, int screen)
{
    double dpi = ResourceDpi(display);
    if (dpi > 0)
        return dpi;
    int heightMm = DisplayHeightMM(display, screen);
    if (heightMm <= 0)
        return 96;
    dpi = DisplayHeight(display, screen) * 25.4 / heightMm;
    return dpi > 0 && dpi < 1000 ? dpi : 96;
}

XftFont* OpenMonospaceFont(Display* display, int screen, double points, std::string* error)
{
    char pattern[96];
    snprintf(pattern, sizeof pattern, "monospace:size=%.1f:dpi=%.2f", points, ScreenDpi(display, screen));
    std::lock_guard<std::mutex> guard(XftLock());
    XftFont* font = XftFontOpenName(display, screen, pattern);
    if (!font && error)
        *error = std::string("cannot load the font \"") + pattern + "\" (is fontconfig set up?)";
    return font;
}

} // namespace kit::x11
