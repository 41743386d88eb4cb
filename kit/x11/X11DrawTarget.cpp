#include "X11DrawTarget.h"

#include "X11Font.h"

#include "Utf8.h"

#include <algorithm>
#include <cmath>

namespace kit::x11 {

namespace {

// Where a colour component goes in a TrueColor pixel: shift and width of its mask.
unsigned long Place(uint8 component, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        shift++;
    }
    int bits = 0;
    while (mask & 1) {
        mask >>= 1;
        bits++;
    }
    unsigned long value = bits >= 8 ? (unsigned long)component << (bits - 8) : component >> (8 - bits);
    return value << shift;
}

} // namespace

X11DrawTarget::X11DrawTarget(
    Display* display, Visual* visual, Colormap colormap, XftFont* font, float advance)
    : fDisplay(display)
    , fVisual(visual)
    , fColormap(colormap)
    , fFont(font)
    , fAdvance(advance)
{
    std::lock_guard<std::mutex> guard(XftLock());
    // One glyph per byte, looked up once; a byte the font lacks shows its missing-glyph box.
    for (int byte = 0; byte < 256; byte++)
        fGlyphs[byte] = XftCharIndex(fDisplay, fFont, FcChar32(byte));
}

X11DrawTarget::~X11DrawTarget()
{
    SetDrawable(None);
}

void X11DrawTarget::SetDrawable(Pixmap pixmap)
{
    std::lock_guard<std::mutex> guard(XftLock());
    if (fDraw)
        XftDrawDestroy(fDraw);
    if (fGC)
        XFreeGC(fDisplay, fGC);
    fDraw = nullptr;
    fGC = nullptr;
    fPixmap = pixmap;
    if (pixmap == None)
        return;
    fDraw = XftDrawCreate(fDisplay, pixmap, fVisual, fColormap);
    XGCValues values;
    values.graphics_exposures = False;
    fGC = XCreateGC(fDisplay, pixmap, GCGraphicsExposures, &values);
}

void X11DrawTarget::SetClip(BRect clip)
{
    fClippedAway = !clip.IsValid();
    if (fClippedAway || !fDraw)
        return;
    XRectangle rect;
    rect.x = short(Round(clip.left));
    rect.y = short(Round(clip.top));
    rect.width = (unsigned short)std::max(0, Round(clip.right) - Round(clip.left) + 1);
    rect.height = (unsigned short)std::max(0, Round(clip.bottom) - Round(clip.top) + 1);
    fClippedAway = rect.width == 0 || rect.height == 0;
    std::lock_guard<std::mutex> guard(XftLock());
    XftDrawSetClipRectangles(fDraw, 0, 0, &rect, 1);
    XSetClipRectangles(fDisplay, fGC, 0, 0, &rect, 1, Unsorted);
}

void X11DrawTarget::FillRect(BRect rect, rgb_color color)
{
    int left = Round(rect.left);
    int top = Round(rect.top);
    int width = Round(rect.right) - left + 1;
    int height = Round(rect.bottom) - top + 1;
    if (fClippedAway || !fDraw || width <= 0 || height <= 0)
        return;
    XftColor xftColor = MakeColor(color);
    std::lock_guard<std::mutex> guard(XftLock());
    XftDrawRect(fDraw, &xftColor, left, top, unsigned(width), unsigned(height));
}

void X11DrawTarget::StrokeLine(BPoint start, BPoint end, rgb_color color)
{
    if (fClippedAway || !fGC)
        return;
    XSetForeground(fDisplay, fGC, Pixel(color));
    // A zero-width line includes both end points, as the inclusive coordinates want.
    XDrawLine(fDisplay, fPixmap, fGC, Round(start.x), Round(start.y), Round(end.x), Round(end.y));
}

void X11DrawTarget::FillTriangle(BPoint a, BPoint b, BPoint c, rgb_color color)
{
    if (fClippedAway || !fGC)
        return;
    XPoint points[4] = {
        { short(Round(a.x)), short(Round(a.y)) },
        { short(Round(b.x)), short(Round(b.y)) },
        { short(Round(c.x)), short(Round(c.y)) },
        { short(Round(a.x)), short(Round(a.y)) },
    };
    XSetForeground(fDisplay, fGC, Pixel(color));
    XFillPolygon(fDisplay, fPixmap, fGC, points, 3, Convex, CoordModeOrigin);
    // Polygon filling leaves out the right and bottom edges; the outline puts them back.
    XDrawLines(fDisplay, fPixmap, fGC, points, 4, CoordModeOrigin);
}

void X11DrawTarget::DrawString(const char* text, int32 length, BPoint where, rgb_color color)
{
    if (fClippedAway || !fDraw || !text || length <= 0)
        return;
    // Each byte sits in its own cell, whatever advance the font gives its glyph. Glyphs go out in batches
    // from the stack: painting asks for no memory, so a process short of it still paints.
    const int kBatch = 256;
    XftGlyphSpec specs[kBatch];
    int count = 0;
    XftColor xftColor = MakeColor(color);
    int x0 = Round(where.x);
    int y = Round(where.y);
    std::lock_guard<std::mutex> guard(XftLock());
    for (int32 i = 0; i < length; i++) {
        uint8 byte = uint8(text[i]);
        if (byte == ' ')
            continue;
        int x = x0 + int(std::lround(float(i) * fAdvance));
        if (x < -32768 || x > 32767)
            continue;
        specs[count++] = XftGlyphSpec { fGlyphs[byte], short(x), short(y) };
        if (count == kBatch) {
            XftDrawGlyphSpec(fDraw, &xftColor, fFont, specs, count);
            count = 0;
        }
    }
    if (count > 0)
        XftDrawGlyphSpec(fDraw, &xftColor, fFont, specs, count);
}

// Characters beyond Latin-1 are looked up as they come: a text field holds a few of them at most.
void X11DrawTarget::DrawText(const char* text, int32 length, BPoint where, rgb_color color)
{
    if (fClippedAway || !fDraw || !text || length <= 0)
        return;
    std::string_view utf8(text, size_t(length));
    std::vector<XftGlyphSpec> specs;
    int x0 = Round(where.x);
    int y = Round(where.y);
    std::lock_guard<std::mutex> guard(XftLock());
    int32 cell = 0;
    for (size_t offset = 0; offset < utf8.size(); offset += utf8::CharLength(utf8, offset), cell++) {
        uint32 code = utf8::CodeAt(utf8, offset);
        int x = x0 + int(std::lround(float(cell) * fAdvance));
        if (code == ' ' || x < -32768 || x > 32767)
            continue;
        FT_UInt glyph = code < 256 ? fGlyphs[code] : XftCharIndex(fDisplay, fFont, FcChar32(code));
        specs.push_back(XftGlyphSpec { glyph, short(x), short(y) });
    }
    if (specs.empty())
        return;
    XftColor xftColor = MakeColor(color);
    XftDrawGlyphSpec(fDraw, &xftColor, fFont, specs.data(), int(specs.size()));
}

XftColor X11DrawTarget::MakeColor(rgb_color color) const
{
    XftColor result;
    result.pixel = Pixel(color);
    result.color.red = uint16(color.red * 257);
    result.color.green = uint16(color.green * 257);
    result.color.blue = uint16(color.blue * 257);
    result.color.alpha = 0xFFFF;
    return result;
}

unsigned long X11DrawTarget::Pixel(rgb_color color) const
{
    return Place(color.red, fVisual->red_mask) | Place(color.green, fVisual->green_mask)
        | Place(color.blue, fVisual->blue_mask);
}

} // namespace kit::x11
