#pragma once

// What the application needs of the display, done where windows live so that the application kit needs
// nothing of displays: the display is checked before the first window is made, and a single-launch
// application's launch is held by its first window.
//
// Threads: called by BWindow's constructor, on the thread that makes the window.

class BApplication;

namespace kit {

class WindowBackend;

// Once per process: ends it, with one line naming the display and status 1, when the display cannot be
// used.
void RequireDisplay();

// For the application's first window, made but not yet shown, when the application is single launch: the
// window claims the launch on the display; when another copy of the application runs there, that copy's
// window has been brought to the front instead, and this process says so in one line on stderr
// ("kelvane: already running; showing its window") and ends with status 0.
void HoldLaunchOrEnd(BApplication* application, WindowBackend* window);

} // namespace kit
