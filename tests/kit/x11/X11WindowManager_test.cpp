// The window under a real window manager (openbox, when installed): placement by the content area, the
// manager's close, and activation by a second launch.

#include <gtest/gtest.h>

#include "XProbe.h"

#include <Screen.h>
#include <View.h>
#include <Window.h>
#include <WindowBackend.h>

#include <X11/Xatom.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>

extern char** environ;

using xprobe::XProbe;

namespace {

// openbox's settings for the tests: no mouse bindings, so that a click (the server's own, as a person's)
// reaches the window without the manager focusing it, as under a manager that focuses on some other cue.
const char kManagerSettings[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <mouse></mouse>
</openbox_config>
)";

// Runs openbox on the test's display for as long as it lives; the windows go back to the root after.
class WindowManager {
public:
    WindowManager()
    {
        char path[] = "/tmp/x11_tests-openbox-XXXXXX";
        int fd = mkstemp(path);
        if (fd < 0 || write(fd, kManagerSettings, sizeof kManagerSettings - 1) < 0)
            return;
        close(fd);
        fSettings = path;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char* argv[] = { const_cast<char*>("openbox"), const_cast<char*>("--sm-disable"),
            const_cast<char*>("--config-file"), fSettings.data(), nullptr };
        if (posix_spawnp(&fPid, "openbox", &actions, nullptr, argv, environ) != 0)
            fPid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~WindowManager()
    {
        if (fPid > 0) {
            kill(fPid, SIGTERM);
            waitpid(fPid, nullptr, 0);
        }
        if (!fSettings.empty())
            unlink(fSettings.c_str());
    }
    bool Started() const { return fPid > 0; }

private:
    pid_t fPid = -1;
    std::string fSettings;
};

// Counts the presses that reach it.
class ClickedView : public BView {
public:
    explicit ClickedView(BRect frame)
        : BView(frame, "clicked", B_FOLLOW_ALL_SIDES, 0)
    {
    }
    void MouseDown(BPoint) override { fClicks++; }
    std::atomic<int32> fClicks { 0 };
};

class ManagedWindow : public BWindow {
public:
    ManagedWindow()
        : BWindow(BRect(10, 175, 340, 315), "Managed probe", B_DOCUMENT_WINDOW, 0)
    {
        fView = new ClickedView(Bounds());
        AddChild(fView);
    }
    bool QuitRequested() override
    {
        fQuitRequests++;
        return false;
    }
    std::atomic<int32> fQuitRequests { 0 };
    ClickedView* fView;
};

// True once the manager takes windows in: its _NET_SUPPORTING_WM_CHECK comes up before it does, and a
// window mapped during its start may be passed over, so map test windows until one is managed.
bool ManagesWindows(XProbe& probe)
{
    Display* display = probe.display();
    Window root = DefaultRootWindow(display);
    bigtime_t deadline = system_time() + kPatience;
    if (!probe.WaitFor(
            [&] { return !probe.Property32(root, probe.Intern("_NET_SUPPORTING_WM_CHECK")).empty(); }))
        return false;
    while (system_time() < deadline) {
        Window window = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(display, window);
        bool managed = probe.WaitFor(
            [&] { return !probe.Property32(window, probe.Intern("WM_STATE")).empty(); }, 500'000);
        XDestroyWindow(display, window);
        XSync(display, False);
        if (managed)
            return true;
    }
    return false;
}

Window Focus(Display* display)
{
    Window window = None;
    int revertTo = 0;
    XGetInputFocus(display, &window, &revertTo);
    return window;
}

// Asks the manager, as a pager or a person would, with a client message to the root window.
void AskTheManager(XProbe& probe, Window window, const char* type, long first, long second)
{
    Display* display = probe.display();
    XEvent message = {};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = probe.Intern(type);
    message.xclient.format = 32;
    message.xclient.data.l[0] = first;
    message.xclient.data.l[1] = second;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
        &message);
    XFlush(display);
}

} // namespace

// The window shown under openbox, once openbox has framed it.
class X11WindowManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (system("command -v openbox >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "openbox is not installed";
        fManager = std::make_unique<WindowManager>();
        ASSERT_TRUE(fManager->Started());
        ASSERT_TRUE(ManagesWindows(fProbe)) << "openbox did not start";

        fWindow = new ManagedWindow();
        fWindow->Show();
        fXWindow = fProbe.WaitForWindow("Managed probe");
        ASSERT_NE(fXWindow, Window(None));
        // Managed once the manager has framed it.
        ASSERT_TRUE(fProbe.WaitFor(
            [&] { return !fProbe.Property32(fXWindow, fProbe.Intern("_NET_FRAME_EXTENTS")).empty(); }));
    }

    void TearDown() override
    {
        if (fWindow != nullptr && fWindow->Lock())
            fWindow->Quit();
    }

    XProbe fProbe;
    std::unique_ptr<WindowManager> fManager;
    ManagedWindow* fWindow = nullptr;
    Window fXWindow = None;
};

TEST_F(X11WindowManager, ContentStaysAtTheFrameAndTheManagersCloseAsksQuitRequested)
{
    Display* display = fProbe.display();
    Window root = DefaultRootWindow(display);
    auto contentAt = [&](int* x, int* y, unsigned int* width, unsigned int* height) {
        Window unused;
        int ignored;
        unsigned int border;
        unsigned int depth;
        XGetGeometry(display, fXWindow, &unused, &ignored, &ignored, width, height, &border, &depth);
        XTranslateCoordinates(display, fXWindow, root, 0, 0, x, y, &unused);
    };
    int x = 0;
    int y = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    EXPECT_TRUE(fProbe.WaitFor([&] {
        contentAt(&x, &y, &width, &height);
        return x == 10 && y == 175;
    })) << "content at "
        << x << "," << y;
    EXPECT_EQ(width, 331u);
    EXPECT_EQ(height, 141u);
    ASSERT_TRUE(fWindow->Lock());
    EXPECT_EQ(fWindow->Frame(), BRect(10, 175, 340, 315));
    fWindow->Unlock();

    // The manager's close button: _NET_CLOSE_WINDOW makes it send WM_DELETE_WINDOW.
    AskTheManager(fProbe, fXWindow, "_NET_CLOSE_WINDOW", CurrentTime, 2); // 2: a pager or a person
    EXPECT_TRUE(fProbe.WaitFor([&] { return fWindow->fQuitRequests == 1; }));
}

// Under a window manager the focus is its to give. A click that reaches the window without it, while
// another window has the focus, leaves the focus there: the window does not take it for itself.
TEST_F(X11WindowManager, TheManagersFocusIsNotFought)
{
    Display* display = fProbe.display();
    // Another client's window, which the manager is asked to focus as a pager would.
    Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 500, 175, 100, 100, 0, 0, 0);
    XMapWindow(display, other);
    ASSERT_TRUE(fProbe.WaitFor([&] { return !fProbe.Property32(other, fProbe.Intern("WM_STATE")).empty(); }));
    AskTheManager(fProbe, other, "_NET_ACTIVE_WINDOW", 2, CurrentTime); // 2: a pager or a person
    ASSERT_TRUE(fProbe.WaitFor([&] { return Focus(display) == other; })) << "openbox did not focus the other";

    fProbe.SendButton(fXWindow, 1, 30, 40, 0, true);
    fProbe.SendButton(fXWindow, 1, 30, 40, Button1Mask, false);
    ASSERT_TRUE(fProbe.WaitFor([&] { return fWindow->fView->fClicks == 1; }));
    EXPECT_EQ(Focus(display), other);

    XDestroyWindow(display, other);
}

// What placing windows asks of the manager: the frame it put round the window, as _NET_FRAME_EXTENTS says,
// and the part of the screen it leaves to windows, short of a dock's strut along the bottom.
TEST_F(X11WindowManager, TellsTheFrameRoundAWindowAndTheRoomItLeavesToWindows)
{
    Display* display = fProbe.display();
    std::vector<long> extents = fProbe.Property32(fXWindow, fProbe.Intern("_NET_FRAME_EXTENTS"));
    ASSERT_EQ(extents.size(), 4u);
    ASSERT_TRUE(fWindow->Lock());
    BScreen before(fWindow);
    kit::FrameExtents frame;
    bool told = before.GetFrameExtents(&frame);
    fWindow->Unlock();
    ASSERT_TRUE(told);
    EXPECT_EQ(frame.left, float(extents[0]));
    EXPECT_EQ(frame.right, float(extents[1]));
    EXPECT_EQ(frame.top, float(extents[2]));
    EXPECT_EQ(frame.bottom, float(extents[3]));
    EXPECT_GT(frame.top, frame.left) << "a title bar on top";
    EXPECT_EQ(before.WorkArea(), before.Frame()) << "no panel yet";

    // A dock 30 pixels tall along the bottom of the screen.
    Window root = DefaultRootWindow(display);
    int screenHeight = DisplayHeight(display, DefaultScreen(display));
    Window dock = XCreateSimpleWindow(display, root, 0, screenHeight - 30, 200, 30, 0, 0, 0);
    Atom dockType = fProbe.Intern("_NET_WM_WINDOW_TYPE_DOCK");
    XChangeProperty(display, dock, fProbe.Intern("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(&dockType), 1);
    long strut[4] = { 0, 0, 0, 30 };
    XChangeProperty(display, dock, fProbe.Intern("_NET_WM_STRUT"), XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(strut), 4);
    XMapWindow(display, dock);
    XSync(display, False);
    BRect area;
    EXPECT_TRUE(fProbe.WaitFor([&] {
        if (!fWindow->Lock())
            return false;
        area = BScreen(fWindow).WorkArea();
        fWindow->Unlock();
        return area.bottom == before.Frame().bottom - 30;
    })) << "the work area's bottom is "
        << area.bottom;
    EXPECT_EQ(area.top, before.Frame().top);
    XDestroyWindow(display, dock);
    XSync(display, False);
}
