#pragma once

// The kit's one font: fontconfig's "monospace", opened at the display's resolution (X11Scale.h) in each size
// the window's views ask for.
//
// Runs on the thread that owns the connection.

#include "X11Scale.h"

#include <WindowBackend.h>

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

#include <map>
#include <mutex>
#include <string>

namespace kit::x11 {

// Xft keeps a process-wide list of per-display state that it reorders on every lookup; connections on
// different threads must not use Xft at the same time.
std::mutex& XftLock();

// Opens "monospace" at `points` for the display's resolution; null (with `error`) when fontconfig has no
// font.
XftFont* OpenMonospaceFont(Display* display, int screen, double points, std::string* error);

// One size of the font.
struct FontFace {
    XftFont* font = nullptr;
    int advance = 0; // device pixels, every character
    kit::FontMetrics metrics; // logical units
    FT_UInt glyphs[256]; // one per byte, as Latin-1
};

// The window's font in every size its views have asked for, each opened on first use and kept until the
// window closes. Sizes are taken to a tenth of a point; past kMaxFaces different sizes, a new one gets the
// default face rather than another font.
class FontSet {
public:
    FontSet(Display* display, int screen, Scale scale);
    ~FontSet();
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    // Opens the default size; false (with `error`) when there is no font at all.
    bool Open(std::string* error);
    const FontFace& At(float points);

private:
    static constexpr size_t kMaxFaces = 24;

    bool OpenFace(int tenths, FontFace* face, std::string* error);

    Display* fDisplay;
    int fScreen;
    Scale fScale;
    std::map<int, FontFace> fFaces; // by tenths of a point
    FontFace* fDefault = nullptr;
};

} // namespace kit::x11
