// What the window draws, as pixels a second client reads back: shapes, strings, blank cells for control
// characters, and the parts another window covered.

#include "X11WindowFixture.h"

TEST_F(X11Window, DrawingShowsUpAsPixels)
{
    // The red block sits at 200..229, 10..29; the string's glyphs somewhere on the row of baseline 40.
    EXPECT_TRUE(fProbe.WaitFor([&] { return fProbe.Pixel(fXWindow, 215, 20) == 0xFF0000; }))
        << std::hex << fProbe.Pixel(fXWindow, 215, 20);
    EXPECT_EQ(fProbe.Pixel(fXWindow, 199, 20), 0xFFFFFFu) << "inclusive edges, nothing beyond";
    EXPECT_EQ(fProbe.Pixel(fXWindow, 229, 29), 0xFF0000u);
    EXPECT_EQ(fProbe.Pixel(fXWindow, 230, 30), 0xFFFFFFu);

    auto darkPixels = [&](int left, int right) {
        int dark = 0;
        for (int x = left; x < right; x++) {
            for (int y = 28; y <= 42; y++) {
                if ((fProbe.Pixel(fXWindow, x, y) & 0xFF) < 0x80)
                    dark++;
            }
        }
        return dark;
    };
    EXPECT_GT(darkPixels(4, 60), 20) << "the string's glyphs";

    // New text is drawn after an invalidation, and only once the window gets to it.
    WithWindow([&] {
        fWindow->fView->fText = "";
        fWindow->fView->Invalidate();
    });
    EXPECT_TRUE(fProbe.WaitFor([&] { return darkPixels(4, 60) == 0; }));

    // Control characters are blank cells, never a font's missing-glyph box, as UTF-8 and as bytes.
    struct Case {
        const char* why;
        std::string text;
        bool asBytes;
    };
    const Case cases[] = {
        { "DEL as bytes", "\x7f\x7f\x7f\x7f", true },
        { "C0 as bytes", std::string("\x01\x1b\x1f\0", 4), true },
        { "C1 as bytes", "\x80\x85\x9f", true },
        { "DEL in UTF-8", "\x7f\x7f\x7f\x7f", false },
        { "C1 in UTF-8", "\xc2\x80\xc2\x9f", false },
    };
    for (const Case& c : cases) {
        WithWindow([&] {
            fWindow->fView->fText = c.text + "M";
            fWindow->fView->fAsBytes = c.asBytes;
            fWindow->fView->Invalidate();
        });
        // The M after them shows that the paint happened.
        EXPECT_TRUE(fProbe.WaitFor([&] { return darkPixels(4, 60) > 0; })) << c.why;
        int cells = int(c.asBytes ? c.text.size() : c.text.size() / (c.text[0] == '\x7f' ? 1 : 2));
        int advance = int(fWindow->fView->CharWidth());
        EXPECT_EQ(darkPixels(4, 4 + cells * advance), 0) << c.why;
    }
}

TEST_F(X11Window, CoveredPartsComeBackFromTheBackBuffer)
{
    ASSERT_TRUE(fProbe.WaitFor([&] { return fProbe.Pixel(fXWindow, 215, 20) == 0xFF0000; }));
    Display* display = fProbe.display();
    // A black window over the red block, then gone again: the server has kept nothing of what it hid.
    Window cover = XCreateSimpleWindow(display, DefaultRootWindow(display), 150, 150, 200, 100, 0, 0, 0);
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    XChangeWindowAttributes(display, cover, CWOverrideRedirect, &attributes);
    XMapRaised(display, cover);
    XSync(display, False);
    ASSERT_TRUE(fProbe.WaitFor([&] { return fProbe.IsShown(cover); }));
    XDestroyWindow(display, cover);
    XSync(display, False);
    EXPECT_TRUE(fProbe.WaitFor([&] { return fProbe.Pixel(fXWindow, 215, 20) == 0xFF0000; }));
    EXPECT_EQ(fProbe.Pixel(fXWindow, 250, 20), 0xFFFFFFu);
}
