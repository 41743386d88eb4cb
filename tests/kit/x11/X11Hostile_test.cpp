// What other clients send the window is not taken at face value: sizes come from the server, the buffer is
// never larger than the screen, and key and button events another client made up do nothing.

#include "X11WindowFixture.h"

#include <X11/keysym.h>

// Any client may send the window a ConfigureNotify claiming any size: it changes nothing. A real resize
// follows, to as large as the server allows; the window paints on without a buffer that large, and again
// with one once it is back within the screen.
TEST_F(X11Window, SizesComeFromTheServerAndTheBufferIsNeverLargerThanTheScreen)
{
    auto size = [&] {
        std::lock_guard guard(fWindow->fView->fLock);
        return fWindow->fView->fSize;
    };
    auto red = [&](int x, int y) {
        return fProbe.WaitFor([&] { return fProbe.Pixel(fXWindow, x, y) == 0xFF0000; });
    };
    ASSERT_TRUE(red(210, 20));

    fProbe.SendSynthetic(XProbe::Configure(fXWindow, 32767, 32767), StructureNotifyMask);
    // A real move afterwards: once the window has seen it, it has seen the claim before it.
    XMoveWindow(fProbe.display(), fXWindow, 20, 185);
    XFlush(fProbe.display());
    ASSERT_TRUE(fProbe.WaitFor([&] {
        bool moved = false;
        WithWindow([&] { moved = fWindow->Frame().LeftTop() == BPoint(20, 185); });
        return moved;
    }));
    WithWindow([&] { EXPECT_EQ(fWindow->Frame(), BRect(20, 185, 350, 325)); });
    EXPECT_EQ(size(), BPoint()) << "the view was resized by a synthetic ConfigureNotify";

    XResizeWindow(fProbe.display(), fXWindow, 32767, 32767);
    XFlush(fProbe.display());
    ASSERT_TRUE(fProbe.WaitFor([&] { return size() == BPoint(32766, 32766); }));
    fProbe.SendSynthetic(XProbe::Configure(fXWindow, 10, 10), StructureNotifyMask); // nor a small one
    WithWindow([&] { fWindow->fView->Invalidate(); });
    EXPECT_TRUE(red(210, 20)) << "the huge window does not paint";
    // Covered and shown again, with no copy of what it showed: painted anew.
    Window cover
        = XCreateSimpleWindow(fProbe.display(), DefaultRootWindow(fProbe.display()), 0, 0, 400, 400, 0, 0, 0);
    XMapRaised(fProbe.display(), cover);
    XSync(fProbe.display(), False);
    XDestroyWindow(fProbe.display(), cover);
    XFlush(fProbe.display());
    EXPECT_TRUE(red(210, 20)) << "the huge window was not painted once uncovered";

    XResizeWindow(fProbe.display(), fXWindow, 331, 141);
    XFlush(fProbe.display());
    ASSERT_TRUE(fProbe.WaitFor([&] { return size() == BPoint(330, 140); }));
    EXPECT_TRUE(red(210, 20)) << "back within the screen, the window does not paint";
    EXPECT_EQ(size(), BPoint(330, 140));
}

// Keys and buttons another client sends (xdotool's --window, say) are dropped; the server's own (a person's,
// XTEST's) reach the views as ever.
TEST_F(X11Window, SyntheticKeysAndButtonsAreIgnored)
{
    ProbeView* view = fWindow->fView;
    auto received = [&] {
        std::lock_guard guard(view->fLock);
        return view->fKeys.size() + view->fMouse.size() + view->fWheel.size();
    };
    XEvent key = {};
    key.xkey.type = KeyPress;
    key.xkey.window = fXWindow;
    key.xkey.root = DefaultRootWindow(fProbe.display());
    key.xkey.state = Mod1Mask;
    key.xkey.keycode = XKeysymToKeycode(fProbe.display(), XK_Return);
    key.xkey.same_screen = True;
    XEvent button = {};
    button.xbutton.type = ButtonPress;
    button.xbutton.window = fXWindow;
    button.xbutton.root = key.xkey.root;
    button.xbutton.x = 30;
    button.xbutton.y = 40;
    button.xbutton.button = 1;
    button.xbutton.same_screen = True;
    XEvent wheel = button;
    wheel.xbutton.button = 5;
    for (int i = 0; i < 50; i++) {
        fProbe.SendSynthetic(key, KeyPressMask);
        fProbe.SendSynthetic(button, ButtonPressMask);
        fProbe.SendSynthetic(wheel, ButtonPressMask);
    }
    // The real key comes after them all: once it has arrived, the synthetic ones have been read.
    fProbe.SendKey(fXWindow, XK_x, 0);
    ASSERT_TRUE(fProbe.WaitFor([&] { return received() >= 1; }));
    std::lock_guard guard(view->fLock);
    ASSERT_EQ(view->fKeys.size(), 1u);
    EXPECT_EQ(view->fKeys[0].bytes, "x");
    EXPECT_TRUE(view->fMouse.empty());
    EXPECT_TRUE(view->fWheel.empty());
}
