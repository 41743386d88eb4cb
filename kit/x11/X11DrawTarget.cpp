#include "X11DrawTarget.h"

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

short Clamped(int coordinate)
{
    return short(std::clamp(coordinate, -32768, 32767));
}

} // namespace

X11DrawTarget::X11DrawTarget(Display* display, Visual* visual, Colormap colormap, FontSet* fonts, Scale scale)
    : fDisplay(display)
    , fVisual(visual)
    , fColormap(colormap)
    , fFonts(fonts)
    , fFace(&fonts->At(kit::kDefaultFontSize))
    , fScale(scale)
{
}

X11DrawTarget::~X11DrawTarget()
{
    SetDrawable(None);
}

void X11DrawTarget::SetDrawable(Drawable pixmap)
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
    // Thicker than a pixel, a line covers as many device pixels across as one logical pixel has.
    if (fScale.Factor() > 1)
        XSetLineAttributes(
            fDisplay, fGC, unsigned(std::lround(fScale.Factor())), LineSolid, CapProjecting, JoinMiter);
}

void X11DrawTarget::SetClip(BRect clip)
{
    fClippedAway = !clip.IsValid();
    if (fClippedAway || !fDraw)
        return;
    Scale::DeviceRect device = fScale.ToDevice(clip);
    XRectangle rect;
    rect.x = Clamped(device.x);
    rect.y = Clamped(device.y);
    rect.width = (unsigned short)std::min(device.width, 65535);
    rect.height = (unsigned short)std::min(device.height, 65535);
    fClippedAway = rect.width == 0 || rect.height == 0;
    std::lock_guard<std::mutex> guard(XftLock());
    XftDrawSetClipRectangles(fDraw, 0, 0, &rect, 1);
    XSetClipRectangles(fDisplay, fGC, 0, 0, &rect, 1, Unsorted);
}

void X11DrawTarget::SetFontSize(float size)
{
    fFace = &fFonts->At(size);
}

void X11DrawTarget::FillRect(BRect rect, rgb_color color)
{
    FillDevice(fScale.ToDevice(rect), color);
}

void X11DrawTarget::FillDevice(const Scale::DeviceRect& rect, rgb_color color)
{
    if (fClippedAway || !fDraw || rect.width <= 0 || rect.height <= 0)
        return;
    XftColor xftColor = MakeColor(color);
    std::lock_guard<std::mutex> guard(XftLock());
    XftDrawRect(fDraw, &xftColor, rect.x, rect.y, unsigned(rect.width), unsigned(rect.height));
}

XPoint X11DrawTarget::DevicePoint(BPoint point) const
{
    return XPoint { Clamped(fScale.CentreOf(point.x)), Clamped(fScale.CentreOf(point.y)) };
}

// A line across or down covers whole logical pixels, as a rectangle one pixel thick would; a slanted one is
// drawn through the centres of its end pixels, as thick as a logical pixel.
void X11DrawTarget::StrokeLine(BPoint start, BPoint end, rgb_color color)
{
    if (fClippedAway || !fGC)
        return;
    if (fScale.Factor() == 1) {
        // A zero-width line includes both end points, as the inclusive coordinates want.
        XSetForeground(fDisplay, fGC, Pixel(color));
        XDrawLine(fDisplay, fPixmap, fGC, Round(start.x), Round(start.y), Round(end.x), Round(end.y));
        return;
    }
    if (Round(start.x) == Round(end.x) || Round(start.y) == Round(end.y)) {
        FillRect(BRect(std::round(std::min(start.x, end.x)), std::round(std::min(start.y, end.y)),
                     std::round(std::max(start.x, end.x)), std::round(std::max(start.y, end.y))),
            color);
        return;
    }
    XPoint from = DevicePoint(start);
    XPoint to = DevicePoint(end);
    XSetForeground(fDisplay, fGC, Pixel(color));
    XDrawLine(fDisplay, fPixmap, fGC, from.x, from.y, to.x, to.y);
}

void X11DrawTarget::FillTriangle(BPoint a, BPoint b, BPoint c, rgb_color color)
{
    if (fClippedAway || !fGC)
        return;
    XPoint points[4];
    if (fScale.Factor() == 1) {
        points[0] = XPoint { short(Round(a.x)), short(Round(a.y)) };
        points[1] = XPoint { short(Round(b.x)), short(Round(b.y)) };
        points[2] = XPoint { short(Round(c.x)), short(Round(c.y)) };
    } else {
        points[0] = DevicePoint(a);
        points[1] = DevicePoint(b);
        points[2] = DevicePoint(c);
    }
    points[3] = points[0];
    XSetForeground(fDisplay, fGC, Pixel(color));
    XFillPolygon(fDisplay, fPixmap, fGC, points, 3, Convex, CoordModeOrigin);
    // Polygon filling leaves out the right and bottom edges; the outline puts them back.
    XDrawLines(fDisplay, fPixmap, fGC, points, 4, CoordModeOrigin);
}

namespace {

// Glyphs go out in batches from the stack: painting asks for no memory, so a process short of it still
// paints.
class GlyphBatch {
public:
    GlyphBatch(XftDraw* draw, XftFont* font, const XftColor& color)
        : fDraw(draw)
        , fFont(font)
        , fColor(color)
    {
    }
    ~GlyphBatch() { Flush(); }

    GlyphBatch(const GlyphBatch&) = delete;
    GlyphBatch& operator=(const GlyphBatch&) = delete;

    void Add(FT_UInt glyph, int x, int y)
    {
        if (x < -32768 || x > 32767)
            return;
        fSpecs[fCount++] = XftGlyphSpec { glyph, short(x), short(y) };
        if (fCount == kBatch)
            Flush();
    }

private:
    static const int kBatch = 256;

    void Flush()
    {
        if (fCount > 0)
            XftDrawGlyphSpec(fDraw, &fColor, fFont, fSpecs, fCount);
        fCount = 0;
    }

    XftDraw* fDraw;
    XftFont* fFont;
    XftColor fColor;
    XftGlyphSpec fSpecs[kBatch];
    int fCount = 0;
};

} // namespace

void X11DrawTarget::DrawString(const char* text, int32 length, BPoint where, rgb_color color)
{
    if (fClippedAway || !fDraw || !text || length <= 0)
        return;
    // Each byte sits in its own cell, whatever advance the font gives its glyph.
    int x0 = fScale.ToDevice(where.x);
    int y = fScale.ToDevice(where.y);
    std::lock_guard<std::mutex> guard(XftLock());
    GlyphBatch batch(fDraw, fFace->font, MakeColor(color));
    for (int32 i = 0; i < length; i++) {
        uint8 byte = uint8(text[i]);
        if (byte != ' ' && !IsBlankCell(byte))
            batch.Add(fFace->glyphs[byte], x0 + i * fFace->advance, y);
    }
}

// Characters beyond Latin-1 are looked up as they come: a text field holds a few of them at most.
void X11DrawTarget::DrawText(const char* text, int32 length, BPoint where, rgb_color color)
{
    if (fClippedAway || !fDraw || !text || length <= 0)
        return;
    std::string_view utf8(text, size_t(length));
    int x0 = fScale.ToDevice(where.x);
    int y = fScale.ToDevice(where.y);
    std::lock_guard<std::mutex> guard(XftLock());
    GlyphBatch batch(fDraw, fFace->font, MakeColor(color));
    int32 cell = 0;
    for (size_t offset = 0; offset < utf8.size(); offset += utf8::CharLength(utf8, offset), cell++) {
        uint32 code = utf8::CodeAt(utf8, offset);
        if (code == ' ' || IsBlankCell(code))
            continue;
        FT_UInt glyph
            = code < 256 ? fFace->glyphs[code] : XftCharIndex(fDisplay, fFace->font, FcChar32(code));
        batch.Add(glyph, x0 + cell * fFace->advance, y);
    }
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
