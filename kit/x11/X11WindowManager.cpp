#include "X11WindowManager.h"

#include "X11Connection.h"

#include <X11/Xatom.h>

#include <cmath>
#include <vector>

namespace kit::x11 {

namespace {

// The longs of a format 32 property, empty when it is missing or of another type; a window that is gone
// reads as having none.
std::vector<long> Cardinals(Display* display, Window window, const char* name, Atom type)
{
    std::vector<long> values;
    Atom property = XInternAtom(display, name, True);
    if (property == None)
        return values;
    ErrorTrap trap(display);
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(
            display, window, property, 0, 1024, False, type, &actualType, &format, &count, &after, &data)
            == Success
        && actualType == type && format == 32 && data != nullptr) {
        const long* items = reinterpret_cast<const long*>(data);
        values.assign(items, items + count);
    }
    if (data != nullptr)
        XFree(data);
    if (trap.Failed())
        values.clear();
    return values;
}

// A manager names a window of its own on the root, which names itself back; one that went away leaves the
// root's property naming a window that is gone.
bool ManagerRuns(Display* display, Window root)
{
    std::vector<long> check = Cardinals(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (check.empty())
        return false;
    std::vector<long> back = Cardinals(display, Window(check[0]), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    return !back.empty() && back[0] == check[0];
}

// A border of `pixels` device pixels, in logical units that cover it whole.
float Extent(long pixels, const Scale& scale)
{
    return pixels > 0 ? float(std::ceil(double(pixels) / scale.Factor())) : 0;
}

} // namespace

BRect ReadWorkArea(Display* display, Window root, const Scale& scale)
{
    if (!ManagerRuns(display, root))
        return BRect();
    std::vector<long> areas = Cardinals(display, root, "_NET_WORKAREA", XA_CARDINAL);
    std::vector<long> desktop = Cardinals(display, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL);
    size_t at = desktop.empty() ? 0 : size_t(desktop[0]) * 4;
    if (at + 4 > areas.size() || areas[at + 2] <= 0 || areas[at + 3] <= 0)
        return BRect();
    int x = int(areas[at]);
    int y = int(areas[at + 1]);
    return BRect(scale.ToLogical(x), scale.ToLogical(y), scale.ToLogical(x + int(areas[at + 2]) - 1),
        scale.ToLogical(y + int(areas[at + 3]) - 1));
}

bool ReadFrameExtents(Display* display, Window root, Window window, const Scale& scale, FrameExtents* extents)
{
    if (!ManagerRuns(display, root)) {
        *extents = FrameExtents();
        return true;
    }
    std::vector<long> sides = Cardinals(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (sides.size() < 4)
        return false;
    // The property's order: left, right, top, bottom.
    extents->left = Extent(sides[0], scale);
    extents->right = Extent(sides[1], scale);
    extents->top = Extent(sides[2], scale);
    extents->bottom = Extent(sides[3], scale);
    return true;
}

} // namespace kit::x11
