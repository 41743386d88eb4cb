#include "X11Font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kit::x11 {

namespace {

// Sizes a view may ask for, in points; beyond them text is no longer text.
const float kSmallestPoints = 3;
const float kLargestPoints = 96;

int Tenths(float points)
{
    return int(std::lround(std::clamp(points, kSmallestPoints, kLargestPoints) * 10));
}

} // namespace

std::mutex& XftLock()
{
    static std::mutex lock;
    return lock;
}

XftFont* OpenMonospaceFont(Display* display, int screen, double points, std::string* error)
{
    char pattern[96];
    snprintf(pattern, sizeof pattern, "monospace:size=%.1f:dpi=%.2f", points, DisplayDpi(display));
    std::lock_guard<std::mutex> guard(XftLock());
    XftFont* font = XftFontOpenName(display, screen, pattern);
    if (!font && error)
        *error = std::string("cannot load the font \"") + pattern + "\" (is fontconfig set up?)";
    return font;
}

FontSet::FontSet(Display* display, int screen, Scale scale)
    : fDisplay(display)
    , fScreen(screen)
    , fScale(scale)
{
}

FontSet::~FontSet()
{
    std::lock_guard<std::mutex> guard(XftLock());
    for (auto& [tenths, face] : fFaces)
        XftFontClose(fDisplay, face.font);
}

bool FontSet::Open(std::string* error)
{
    int tenths = Tenths(kit::kDefaultFontSize);
    FontFace face;
    if (!OpenFace(tenths, &face, error))
        return false;
    fDefault = &fFaces.emplace(tenths, face).first->second;
    return true;
}

const FontFace& FontSet::At(float points)
{
    int tenths = Tenths(points);
    auto found = fFaces.find(tenths);
    if (found != fFaces.end())
        return found->second;
    FontFace face;
    if (fFaces.size() >= kMaxFaces || !OpenFace(tenths, &face, nullptr))
        return *fDefault;
    return fFaces.emplace(tenths, face).first->second;
}

// The metrics go up in logical units: the device's divided by the scale, so that a view lays out the same
// lines at any resolution and only the pixels they are drawn with differ.
bool FontSet::OpenFace(int tenths, FontFace* face, std::string* error)
{
    XftFont* font = OpenMonospaceFont(fDisplay, fScreen, tenths / 10.0, error);
    if (font == nullptr)
        return false;
    std::lock_guard<std::mutex> guard(XftLock());
    XGlyphInfo extents;
    XftTextExtents8(fDisplay, font, reinterpret_cast<const FcChar8*>("M"), 1, &extents);
    face->font = font;
    face->advance = extents.xOff > 0 ? extents.xOff : font->max_advance_width;
    double factor = fScale.Factor();
    face->metrics.ascent = float(font->ascent / factor);
    face->metrics.descent = float(font->descent / factor);
    face->metrics.leading = 0;
    face->metrics.advance = float(face->advance / factor);
    for (int byte = 0; byte < 256; byte++)
        face->glyphs[byte] = XftCharIndex(fDisplay, font, FcChar32(byte));
    return true;
}

} // namespace kit::x11
