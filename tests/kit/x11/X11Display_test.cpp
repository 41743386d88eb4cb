// What a process takes from the display once: that there is one, and the resolution its text is measured
// at.

#include "X11WindowFixture.h"

#include <X11/Xatom.h>

#include <cstdlib>

TEST(X11Display, NoDisplayFailsWithAMessageNamingIt)
{
    std::string saved = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    struct Case {
        const char* display; // null: unset
        const char* message;
    };
    const Case cases[] = {
        { ":4242", "cannot open display \":4242\"" },
        { nullptr, "cannot open display (DISPLAY is not set)" },
        { "", "cannot open display (DISPLAY is not set)" },
    };
    for (const Case& c : cases) {
        if (c.display)
            setenv("DISPLAY", c.display, 1);
        else
            unsetenv("DISPLAY");
        std::string error;
        EXPECT_FALSE(kit::CheckDisplay(&error)) << (c.display ? c.display : "unset");
        EXPECT_EQ(error, c.message);
        error.clear();
        NullHost host;
        EXPECT_EQ(kit::CreateWindowBackend(&host, kit::WindowSpec(), &error), nullptr);
        EXPECT_EQ(error, c.message);
    }
    setenv("DISPLAY", saved.c_str(), 1);
}

// The resolution is the process's, read with its first connection: a window made after Xft.dpi changed
// measures as the first did. (That a resolution scales the window, its bars and its text is
// tests/e2e/hidpi.sh, a process per resolution.)
TEST(X11Font, ResolutionIsReadOnceForTheProcess)
{
    NullHost host;
    kit::WindowSpec setup;
    setup.frame = BRect(0, 0, 99, 99);
    std::string error;
    auto metricsNow = [&] {
        std::unique_ptr<kit::WindowBackend> backend = kit::CreateWindowBackend(&host, setup, &error);
        EXPECT_NE(backend, nullptr) << error;
        return backend ? backend->Font(kit::kDefaultFontSize) : kit::FontMetrics();
    };
    kit::FontMetrics first = metricsNow();
    EXPECT_GT(first.advance, 3);
    EXPECT_GT(first.ascent + first.descent, 8);

    // What xrdb does: the resources live on the root window, read by each new connection.
    XProbe probe;
    Display* display = probe.display();
    std::string resources = "Xft.dpi:\t300\n";
    XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(resources.data()), int(resources.size()));
    XSync(display, False);
    kit::FontMetrics later = metricsNow();
    XDeleteProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER);
    XSync(display, False);
    EXPECT_EQ(later.advance, first.advance);
    EXPECT_EQ(later.ascent, first.ascent);
}
