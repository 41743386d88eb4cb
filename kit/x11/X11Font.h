#pragma once

// The kit's one font: fontconfig's "monospace" at a fixed point size, scaled to the display's resolution.

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

#include <mutex>
#include <string>

namespace kit::x11 {

// Xft keeps a process-wide list of per-display state that it reorders on every lookup; connections on
// different threads must not use Xft at the same time.
std::mutex& XftLock();

// Dots per inch of the screen: Xft.dpi from the resource database when set, else what the server reports.
double ScreenDpi(Display* display, int screen);

// Opens "monospace" at `points` for the screen's resolution; null (with `error`) when fontconfig has no font.
XftFont* OpenMonospaceFont(Display* display, int screen, double points, std::string* error);

} // namespace kit::x11
