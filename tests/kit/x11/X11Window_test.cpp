// The kit's window on a real X server (run under tests/support/with-xvfb), looked at from a second client:
// where it maps and what it tells the window manager, its close, and a resize by someone else.

#include "X11WindowFixture.h"

#include <Screen.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <algorithm>
#include <climits>

// The frame BRect(10, 175, 340, 315) counts its last pixel in, so the X window is 340 - 10 + 1 =
// 331 wide and 315 - 175 + 1 = 141 high. Properties are read once, without waiting: SetUp has
// already found the window viewable under its title, so they must be in place by the time it maps.
TEST_F(X11Window, MapsAtItsFrameWithTheWindowManagerProperties)
{
    Display* display = fProbe.display();
    Window root;
    int x = 0;
    int y = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int border = 0;
    unsigned int depth = 0;
    ASSERT_TRUE(XGetGeometry(display, fXWindow, &root, &x, &y, &width, &height, &border, &depth));
    EXPECT_EQ(width, 331u);
    EXPECT_EQ(height, 141u);
    Window child;
    // XGetGeometry gave x and y relative to the parent, which need not be the root. Translating
    // the window's own origin gives root coordinates, the ones the frame is stated in.
    XTranslateCoordinates(display, fXWindow, root, 0, 0, &x, &y, &child);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 175);

    Atom type = None;
    EXPECT_EQ(fProbe.Property(fXWindow, XA_WM_NAME, &type), fTitle);
    EXPECT_EQ(type, XA_STRING);
    EXPECT_EQ(fProbe.Property(fXWindow, fProbe.Intern("_NET_WM_NAME"), &type), fTitle);
    EXPECT_EQ(type, fProbe.Intern("UTF8_STRING"));
    // Two strings, each with its own NUL: 6 + 6 = 12 bytes. Without the explicit length
    // std::string would stop at the first NUL.
    EXPECT_EQ(fProbe.Property(fXWindow, XA_WM_CLASS), std::string("probe\0Probe\0", 12));

    // Zero-filled and one byte larger than gethostname is told, so the name stays terminated even
    // if it is cut.
    char host[HOST_NAME_MAX + 1] = {};
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(fProbe.Property(fXWindow, XA_WM_CLIENT_MACHINE), host);
    EXPECT_EQ(
        fProbe.Property32(fXWindow, fProbe.Intern("_NET_WM_PID")), std::vector<long> { long(getpid()) });

    std::vector<long> protocols = fProbe.Property32(fXWindow, fProbe.Intern("WM_PROTOCOLS"));
    EXPECT_NE(std::find(protocols.begin(), protocols.end(), long(fProbe.Intern("WM_DELETE_WINDOW"))),
        protocols.end());
    EXPECT_EQ(fProbe.Property32(fXWindow, fProbe.Intern("_NET_WM_WINDOW_TYPE")),
        std::vector<long> { long(fProbe.Intern("_NET_WM_WINDOW_TYPE_NORMAL")) });

    XWMHints* hints = XGetWMHints(display, fXWindow);
    ASSERT_NE(hints, nullptr);
    EXPECT_TRUE(hints->flags & InputHint);
    EXPECT_TRUE(hints->input);
    XFree(hints);

    XSizeHints sizeHints;
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(display, fXWindow, &sizeHints, &supplied));
    EXPECT_TRUE(sizeHints.flags & USPosition);
    EXPECT_TRUE(sizeHints.flags & PPosition);
    EXPECT_EQ(sizeHints.x, 10);
    EXPECT_EQ(sizeHints.y, 175);
    EXPECT_EQ(sizeHints.width, 331);
    EXPECT_EQ(sizeHints.height, 141);
}

// Titles reach the window manager through Xlib's UTF-8 helpers: WM_NAME as STRING while Latin-1 holds it,
// as COMPOUND_TEXT beyond, _NET_WM_NAME always as the UTF-8 itself; the locale is named beside them.
TEST_F(X11Window, TitlesGoOutInEveryEncodingTheirReadersWant)
{
    struct Case {
        const char* title;
        const char* type;
        std::string wmName; // empty: not compared byte for byte
    };
    // The accented letter is the two bytes C3 A9 in UTF-8 and the single byte E9 in Latin-1. The
    // third title has characters Latin-1 lacks, hence the other type.
    const Case cases[] = {
        { "Kelvane", "STRING", "Kelvane" },
        { "Caf\xc3\xa9 log", "STRING", "Caf\xe9 log" },
        { "\xe6\x97\xa5\xe6\x9c\xac \xe2\x80\x94 log", "COMPOUND_TEXT", "" },
    };
    for (const Case& c : cases) {
        fWindow->SetTitle(c.title);
        Atom netName = fProbe.Intern("_NET_WM_NAME");
        // The names below are read once, as soon as this one matches. A backend that set
        // _NET_WM_NAME ahead of them could fail here now and then.
        EXPECT_TRUE(fProbe.WaitFor([&] { return fProbe.Property(fXWindow, netName) == c.title; })) << c.title;
        Atom type = None;
        std::string wmName = fProbe.Property(fXWindow, XA_WM_NAME, &type);
        EXPECT_EQ(type, fProbe.Intern(c.type)) << c.title;
        if (!c.wmName.empty()) {
            EXPECT_EQ(wmName, c.wmName) << c.title;
        }
        EXPECT_EQ(fProbe.Property(fXWindow, XA_WM_ICON_NAME), wmName) << c.title;
        EXPECT_EQ(fProbe.Property(fXWindow, fProbe.Intern("_NET_WM_ICON_NAME")), c.title) << c.title;
    }
    EXPECT_FALSE(fProbe.Property(fXWindow, fProbe.Intern("WM_LOCALE_NAME")).empty());
}

TEST_F(X11Window, DeleteWindowReachesQuitRequested)
{
    fProbe.SendDeleteWindow(fXWindow);
    ASSERT_TRUE(fProbe.WaitFor([&] { return fWindow->fQuitRequests == 1; }));
    EXPECT_TRUE(fProbe.IsShown(fXWindow)) << "refused: still open";
    EXPECT_FALSE(*fDeleted);

    fWindow->fAllowQuit = true;
    fProbe.SendDeleteWindow(fXWindow);
    // The fixture shares ownership of the flag, so it can be read after the window is gone.
    // ~ProbeWindow sets it before its base class is torn down, so the X window and the
    // application's count may lag behind it; both are waited for below.
    ASSERT_TRUE(fProbe.WaitFor([&] { return fDeleted->load(); }));
    EXPECT_EQ(fWindow = nullptr, nullptr);
    EXPECT_TRUE(fProbe.WaitFor([&] { return !fProbe.Exists(fXWindow); }));
    EXPECT_TRUE(fProbe.WaitFor([&] { return fApplication->CountWindows() == 0; }));
}

TEST_F(X11Window, ResizingByAnotherClientLaysTheViewsOut)
{
    XResizeWindow(fProbe.display(), fXWindow, 431, 201);
    XFlush(fProbe.display());
    // FrameResized writes fSize under the same lock.
    auto size = [&] {
        std::lock_guard guard(fWindow->fView->fLock);
        return fWindow->fView->fSize;
    };
    // 431 by 201 pixels make a width of 430 and a height of 200, the last pixel being counted in;
    // the frame's far corner is then 10 + 430 = 440, 175 + 200 = 375.
    ASSERT_TRUE(fProbe.WaitFor([&] { return size() == BPoint(430, 200); }));
    WithWindow([&] { EXPECT_EQ(fWindow->Frame(), BRect(10, 175, 440, 375)); });
    // The new area is painted too: the view's white reaches the far corner.
    EXPECT_TRUE(fProbe.WaitFor([&] { return fProbe.Pixel(fXWindow, 430, 200) == 0xFFFFFF; }));
}

// Without a window manager a window has no frame, and the whole screen is left to windows.
TEST_F(X11Window, WithoutAManagerNoFrameAndTheWholeScreen)
{
    WithWindow([&] {
        BScreen screen(fWindow);
        kit::FrameExtents frame { 9, 9, 9, 9 };
        EXPECT_TRUE(screen.GetFrameExtents(&frame));
        EXPECT_EQ(frame.left + frame.top + frame.right + frame.bottom, 0);
        EXPECT_TRUE(screen.IsValid());
        EXPECT_EQ(screen.WorkArea(), screen.Frame());
    });
}
