#pragma once

// The window whose thread is calling, or null on a thread that is no window's: a pop-up menu opened from a
// window's hook takes the pointer from it.

class BWindow;

namespace kit {

BWindow* WindowOfCallingThread();

} // namespace kit
