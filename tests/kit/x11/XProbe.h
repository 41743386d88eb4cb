#pragma once

// Another X client, as a person's tools would be: it finds the kit's windows, reads their properties and
// pixels, pastes their selections (INCR included), and sends them what a window manager or the server
// would. Every wait is bounded.

#include <Patience.h>
#include <SupportDefs.h>

#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <vector>

namespace xprobe {

class XProbe {
public:
    XProbe();
    ~XProbe();
    XProbe(const XProbe&) = delete;
    XProbe& operator=(const XProbe&) = delete;

    Display* display() const { return fDisplay; }
    Atom Intern(const char* name);

    // Checks `ready` until it holds, reading this connection's events meanwhile; false after `timeout`.
    bool WaitFor(const std::function<bool()>& ready, bigtime_t timeout = kPatience);
    // The next event `wanted` picks, of those received so far or to come within `timeout`.
    bool WaitForEvent(
        XEvent* event, const std::function<bool(const XEvent&)>& wanted, bigtime_t timeout = kPatience);

    // The mapped client window whose _NET_WM_NAME is `title` (below a window manager's frame too), or None.
    Window FindWindow(const std::string& title);
    Window WaitForWindow(const std::string& title, bigtime_t timeout = kPatience);
    bool IsShown(Window window);
    bool Exists(Window window);

    // Raw property bytes (format 8) or items (format 32, as longs); empty when missing.
    std::string Property(Window window, Atom property, Atom* type = nullptr);
    std::vector<long> Property32(Window window, Atom property, Atom* type = nullptr);

    // The pixel at x, y of the window, as 0xRRGGBB.
    uint32 Pixel(Window window, int x, int y);

    // Pastes `selection` as `target` into a window of its own, following INCR; false when the owner
    // refused or did not answer in time.
    bool ReadSelection(
        Atom selection, Atom target, std::string* data, Atom* type = nullptr, bigtime_t timeout = kPatience);

    void SendDeleteWindow(Window window);
    // A person's input, made by the server itself (XTEST): the pointer moved to x, y of the window and the
    // button pressed or released (a wheel's button, 4 to 7, turned once by its press), or the window given
    // the keyboard and the key typed; the modifiers of `state` held meanwhile.
    void SendButton(Window window, unsigned int button, int x, int y, unsigned int state, bool press);
    void SendKey(Window window, unsigned long keysym, unsigned int state);
    // `event` sent as another client may send anything (XSendEvent, marked send_event), to its window.
    void SendSynthetic(XEvent event, long mask);
    // A ConfigureNotify claiming that `window` is `width` x `height`, for SendSynthetic.
    static XEvent Configure(Window window, int width, int height);

private:
    void Pump(bigtime_t wait);
    Window FindBelow(Window parent, const std::string& title, int depth);
    bool NextEvent(XEvent* event, bigtime_t deadline, const std::function<bool(const XEvent&)>& wanted);

    Display* fDisplay;
    std::vector<XEvent> fQueue; // events read while waiting for another kind
};

} // namespace xprobe
