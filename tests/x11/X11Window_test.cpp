// The X11 backend on a real X server (run under tests/support/with-xvfb), looked at from a second client.

// GoogleTest before any X header: Xlib's macros (None, Bool, ...) would break it.
#include <gtest/gtest.h>

#include "WindowAccess.h"
#include "XProbe.h"

#include <Application.h>
#include <Message.h>
#include <View.h>
#include <Window.h>
#include <WindowBackend.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <latch>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using xprobe::XProbe;

namespace {

const rgb_color kRed = make_color(255, 0, 0);
const rgb_color kBlack = make_color(0, 0, 0);

// The kit's error handlers go in first, so that the probes can hand errors they don't own on to them.
class KitHandlersFirst : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::string error;
        kit::CheckDisplay(&error);
    }
};

const auto* const kKitHandlersFirst = ::testing::AddGlobalTestEnvironment(new KitHandlersFirst);

// Draws a red block and a string, and records what reaches it.
class ProbeView : public BView {
public:
    explicit ProbeView(BRect frame)
        : BView(frame, "probe", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE)
    {
    }

    void Draw(BRect) override
    {
        FillRect(BRect(200, 10, 229, 29), kRed);
        SetHighColor(kBlack);
        if (fAsBytes)
            DrawingTarget()->DrawString(
                fText.data(), int32(fText.size()), ConvertToWindow(BPoint(4, 40)), kBlack);
        else
            DrawString(fText.c_str(), BPoint(4, 40));
    }

    void MouseDown(BPoint where) override { Record("down", where); }
    void KeyDown(const char* bytes, int32 length) override
    {
        std::lock_guard guard(fLock);
        BMessage* message = Window()->CurrentMessage();
        fKeys.push_back({ std::string(bytes, size_t(length)), message->GetInt32("modifiers", 0),
            message->GetInt32("key", -1) });
    }
    void MessageReceived(BMessage* message) override
    {
        if (message->what == B_MOUSE_WHEEL_CHANGED) {
            std::lock_guard guard(fLock);
            fWheel.push_back(
                BPoint(message->GetFloat("be:wheel_delta_x", 0), message->GetFloat("be:wheel_delta_y", 0)));
            fWheelModifiers.push_back(message->GetInt32("modifiers", 0));
            return;
        }
        if (message->what == B_PASTE) {
            std::lock_guard guard(fLock);
            const char* text = message->FindString("text", 0);
            fPastes.push_back(text != nullptr ? text : "");
            return;
        }
        BView::MessageReceived(message);
    }
    void FrameResized(float width, float height) override
    {
        std::lock_guard guard(fLock);
        fSize = BPoint(width, height);
    }
    std::string SelectedText() const override
    {
        std::lock_guard guard(fLock);
        return fSelection;
    }

    void Record(const char* what, BPoint where)
    {
        std::lock_guard guard(fLock);
        fMouse.push_back(
            std::string(what) + " " + std::to_string(int(where.x)) + "," + std::to_string(int(where.y)));
    }

    struct TypedKey {
        std::string bytes;
        int32 modifiers;
        int32 key;
    };
    mutable std::mutex fLock;
    std::string fText = "MMMMMMMM";
    bool fAsBytes = false; // the text view's way: bytes as Latin-1 cells
    std::string fSelection;
    std::vector<std::string> fMouse;
    std::vector<TypedKey> fKeys;
    std::vector<BPoint> fWheel;
    std::vector<int32> fWheelModifiers;
    std::vector<std::string> fPastes;
    BPoint fSize;
};

class ProbeWindow : public BWindow {
public:
    explicit ProbeWindow(const char* title)
        : BWindow(BRect(10, 175, 340, 315), title, B_DOCUMENT_WINDOW, 0)
    {
        fView = new ProbeView(Bounds());
        AddChild(fView);
    }
    ~ProbeWindow() override { *fDeleted = true; }

    bool QuitRequested() override
    {
        fQuitRequests++;
        return fAllowQuit;
    }

    ProbeView* fView;
    std::atomic<bool> fAllowQuit { false };
    std::atomic<int32> fQuitRequests { 0 };
    std::shared_ptr<std::atomic<bool>> fDeleted = std::make_shared<std::atomic<bool>>(false);
};

// A shown window, the probe that looks at it, and the application they belong to.
class X11Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        fApplication = std::make_unique<BApplication>("application/x-vnd.test-Probe");
        fTitle = std::string("Probe ") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fWindow = new ProbeWindow(fTitle.c_str());
        fDeleted = fWindow->fDeleted;
        fWindow->Show();
        fXWindow = fProbe.WaitForWindow(fTitle);
        ASSERT_NE(fXWindow, Window(None)) << "the window never showed";
    }

    void TearDown() override
    {
        if (!*fDeleted && fWindow->Lock())
            fWindow->Quit();
        fApplication.reset();
    }

    // Runs `change` on the window with it locked.
    template <typename Change> void WithWindow(Change change)
    {
        ASSERT_TRUE(fWindow->Lock());
        change();
        fWindow->Unlock();
    }

    std::unique_ptr<BApplication> fApplication;
    std::string fTitle;
    ProbeWindow* fWindow = nullptr;
    std::shared_ptr<std::atomic<bool>> fDeleted;
    XProbe fProbe;
    Window fXWindow = None;
};

std::string BigText(size_t size)
{
    std::string text;
    text.reserve(size);
    for (size_t line = 0; text.size() < size; line++)
        text += "line " + std::to_string(line) + " of a selection larger than any one request\n";
    text.resize(size);
    return text;
}

} // namespace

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
    XTranslateCoordinates(display, fXWindow, root, 0, 0, &x, &y, &child);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 175);

    Atom type = None;
    EXPECT_EQ(fProbe.Property(fXWindow, XA_WM_NAME, &type), fTitle);
    EXPECT_EQ(type, XA_STRING);
    EXPECT_EQ(fProbe.Property(fXWindow, fProbe.Intern("_NET_WM_NAME"), &type), fTitle);
    EXPECT_EQ(type, fProbe.Intern("UTF8_STRING"));
    EXPECT_EQ(fProbe.Property(fXWindow, XA_WM_CLASS), std::string("probe\0Probe\0", 12));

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
    const Case cases[] = {
        { "Kelvane", "STRING", "Kelvane" },
        { "Caf\xc3\xa9 log", "STRING", "Caf\xe9 log" },
        { "\xe6\x97\xa5\xe6\x9c\xac \xe2\x80\x94 log", "COMPOUND_TEXT", "" },
    };
    for (const Case& c : cases) {
        fWindow->SetTitle(c.title);
        Atom netName = fProbe.Intern("_NET_WM_NAME");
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

TEST_F(X11Window, ClipboardOfSeveralMegabytesIsReadBackWhole)
{
    const std::string text = BigText(5 * 1024 * 1024 + 123);
    WithWindow([&] { kit::WindowAccess::SetClipboard(fWindow, text); });
    Atom clipboard = fProbe.Intern("CLIPBOARD");
    Atom utf8 = fProbe.Intern("UTF8_STRING");

    std::string pasted;
    Atom type = None;
    ASSERT_TRUE(fProbe.ReadSelection(clipboard, utf8, &pasted, &type));
    EXPECT_EQ(type, utf8);
    EXPECT_EQ(pasted.size(), text.size());
    EXPECT_TRUE(pasted == text);

    for (const char* target : { "STRING", "TEXT" }) {
        ASSERT_TRUE(fProbe.ReadSelection(clipboard, fProbe.Intern(target), &pasted)) << target;
        EXPECT_TRUE(pasted == text) << target;
    }
}

// STRING goes out chunk by chunk, each converted as it is sent: characters cut by a chunk's edge must come
// out whole, wherever the edges fall.
TEST_F(X11Window, StringIsLatin1AcrossEveryChunkEdge)
{
    std::string text;
    std::string latin1;
    for (int i = 0; text.size() < 1200 * 1024; i++) {
        std::string pad(size_t(i % 7), 'x');
        text += pad + "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x99\x82\n"; // an e acute, a euro, an emoji
        latin1 += pad + "caf\xE9 ? ?\n";
    }
    WithWindow([&] { kit::WindowAccess::SetClipboard(fWindow, text); });
    std::string pasted;
    Atom type = None;
    ASSERT_TRUE(fProbe.ReadSelection(fProbe.Intern("CLIPBOARD"), XA_STRING, &pasted, &type));
    EXPECT_EQ(type, XA_STRING);
    EXPECT_EQ(pasted.size(), latin1.size());
    EXPECT_TRUE(pasted == latin1);
}

TEST_F(X11Window, ClipboardAnswersTargetsAndRefusesWhatItCannotGive)
{
    WithWindow([&] { kit::WindowAccess::SetClipboard(fWindow, "small"); });
    Atom clipboard = fProbe.Intern("CLIPBOARD");
    std::string pasted;
    ASSERT_TRUE(fProbe.ReadSelection(clipboard, fProbe.Intern("UTF8_STRING"), &pasted));
    EXPECT_EQ(pasted, "small");

    Display* display = fProbe.display();
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    Atom property = fProbe.Intern("XPROBE_TARGETS");
    XConvertSelection(display, clipboard, fProbe.Intern("TARGETS"), property, window, CurrentTime);
    XEvent event;
    ASSERT_TRUE(fProbe.WaitForEvent(&event,
        [&](const XEvent& e) { return e.type == SelectionNotify && e.xselection.requestor == window; }));
    std::vector<long> targets = fProbe.Property32(window, property);
    for (const char* name : { "TARGETS", "MULTIPLE", "UTF8_STRING", "STRING", "TEXT" })
        EXPECT_NE(std::find(targets.begin(), targets.end(), long(fProbe.Intern(name))), targets.end())
            << name;
    XDestroyWindow(display, window);

    EXPECT_FALSE(fProbe.ReadSelection(clipboard, fProbe.Intern("image/png"), &pasted));
}

TEST_F(X11Window, MultipleAnswersEachPairAndMarksTheRefusedOnes)
{
    const std::string text = BigText(600 * 1024);
    WithWindow([&] { kit::WindowAccess::SetClipboard(fWindow, text); });
    Display* display = fProbe.display();
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, window, PropertyChangeMask);
    Atom pairs[] = { fProbe.Intern("UTF8_STRING"), fProbe.Intern("XPROBE_ONE"), fProbe.Intern("image/png"),
        fProbe.Intern("XPROBE_TWO") };
    Atom request = fProbe.Intern("XPROBE_MULTIPLE");
    XChangeProperty(display, window, request, fProbe.Intern("ATOM_PAIR"), 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(pairs), 4);
    XConvertSelection(
        display, fProbe.Intern("CLIPBOARD"), fProbe.Intern("MULTIPLE"), request, window, CurrentTime);
    XEvent event;
    ASSERT_TRUE(fProbe.WaitForEvent(&event,
        [&](const XEvent& e) { return e.type == SelectionNotify && e.xselection.requestor == window; }));
    EXPECT_EQ(event.xselection.property, request);
    std::vector<long> answered = fProbe.Property32(window, request);
    ASSERT_EQ(answered.size(), 4u);
    EXPECT_EQ(answered[1], long(pairs[1]));
    EXPECT_EQ(answered[3], long(None)) << "refused";

    // The large one comes by INCR on its own property.
    Atom type = None;
    fProbe.Property32(window, pairs[1], &type);
    ASSERT_EQ(type, fProbe.Intern("INCR"));
    XDeleteProperty(display, window, pairs[1]);
    std::string pasted;
    for (;;) {
        ASSERT_TRUE(fProbe.WaitForEvent(&event, [&](const XEvent& e) {
            return e.type == PropertyNotify && e.xproperty.window == window && e.xproperty.atom == pairs[1]
                && e.xproperty.state == PropertyNewValue;
        }));
        std::string chunk = fProbe.Property(window, pairs[1], &type);
        if (type == None)
            continue;
        XDeleteProperty(display, window, pairs[1]);
        if (chunk.empty())
            break;
        pasted += chunk;
    }
    EXPECT_TRUE(pasted == text);
    XDestroyWindow(display, window);
}

// What requests may start is bounded, however many requestors ask at once and however much each asks for:
// past the bound they are refused (property None), never left unanswered, and a requestor that goes makes
// room for the next.
TEST_F(X11Window, WhatRequestsMayStartIsBoundedAndTheExcessRefused)
{
    const std::string text = BigText(600 * 1024);
    WithWindow([&] { kit::WindowAccess::SetClipboard(fWindow, text); });
    Display* display = fProbe.display();
    const Atom clipboard = fProbe.Intern("CLIPBOARD");
    const Atom utf8 = fProbe.Intern("UTF8_STRING");
    const Atom property = fProbe.Intern("XPROBE_HELD");
    auto answerTo = [&](Window window, XEvent* event) {
        return fProbe.WaitForEvent(event,
            [&](const XEvent& e) { return e.type == SelectionNotify && e.xselection.requestor == window; });
    };

    // Each starts a transfer (INCR) and never reads it.
    const int kRequestors = 300;
    std::vector<Window> windows;
    for (int i = 0; i < kRequestors; i++) {
        windows.push_back(XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0));
        XConvertSelection(display, clipboard, utf8, property, windows.back(), CurrentTime);
    }
    XFlush(display);
    int started = 0;
    int refused = 0;
    for (Window window : windows) {
        XEvent event;
        ASSERT_TRUE(answerTo(window, &event)) << "no answer, after " << started + refused;
        (event.xselection.property == None ? refused : started)++;
    }
    EXPECT_GE(started, 10);
    EXPECT_GT(refused, 0) << "all of " << kRequestors << " held a transfer";

    // One that held a transfer goes: the next requestor may start one.
    Window held = None;
    for (Window window : windows) {
        if (held == None && fProbe.Property32(window, property).size() == 1)
            held = window;
    }
    ASSERT_NE(held, Window(None));
    XDestroyWindow(display, held);
    Window next = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XEvent event;
    ASSERT_TRUE(fProbe.WaitFor([&] {
        XConvertSelection(display, clipboard, utf8, property, next, CurrentTime);
        return answerTo(next, &event) && event.xselection.property == property;
    })) << "refused still, its room never freed";
    for (Window window : windows) {
        if (window != held)
            XDestroyWindow(display, window);
    }
    XDestroyWindow(display, next);

    // A MULTIPLE of many small pairs: the later ones are refused.
    WithWindow([&] { kit::WindowAccess::SetClipboard(fWindow, "small"); });
    const int kPairs = 100;
    std::vector<Atom> pairs;
    for (int i = 0; i < kPairs; i++) {
        pairs.push_back(utf8);
        pairs.push_back(fProbe.Intern(("XPROBE_PAIR_" + std::to_string(i)).c_str()));
    }
    Window multiple = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom list = fProbe.Intern("XPROBE_MULTIPLE");
    XChangeProperty(display, multiple, list, fProbe.Intern("ATOM_PAIR"), 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(pairs.data()), int(pairs.size()));
    XConvertSelection(display, clipboard, fProbe.Intern("MULTIPLE"), list, multiple, CurrentTime);
    ASSERT_TRUE(answerTo(multiple, &event));
    std::vector<long> answered = fProbe.Property32(multiple, list);
    ASSERT_EQ(answered.size(), pairs.size());
    EXPECT_EQ(answered[1], long(pairs[1]));
    EXPECT_EQ(answered.back(), long(None)) << "all of " << kPairs << " pairs were answered";
    XDestroyWindow(display, multiple);
}

TEST_F(X11Window, PrimaryIsAskedOfTheOwningViewWhenPasted)
{
    const std::string text = BigText(3 * 1024 * 1024);
    WithWindow([&] {
        fWindow->fView->fSelection = "not yet";
        kit::WindowAccess::ClaimPrimary(fWindow, fWindow->fView);
        std::lock_guard guard(fWindow->fView->fLock);
        fWindow->fView->fSelection = text;
    });
    std::string pasted;
    ASSERT_TRUE(fProbe.ReadSelection(XA_PRIMARY, fProbe.Intern("UTF8_STRING"), &pasted));
    EXPECT_TRUE(pasted == text);
}

TEST_F(X11Window, SeveralLargeTransfersAtOnceAndARequestorThatDies)
{
    const std::string text = BigText(2 * 1024 * 1024 + 7);
    WithWindow([&] { kit::WindowAccess::SetClipboard(fWindow, text); });
    Atom clipboard = fProbe.Intern("CLIPBOARD");
    Atom utf8 = fProbe.Intern("UTF8_STRING");

    // One requestor starts an INCR transfer and vanishes in the middle of it.
    {
        XProbe dying;
        Display* display = dying.display();
        Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(display, window, PropertyChangeMask);
        Atom property = dying.Intern("XPROBE_DYING");
        XConvertSelection(display, clipboard, utf8, property, window, CurrentTime);
        XEvent event;
        ASSERT_TRUE(dying.WaitForEvent(&event,
            [&](const XEvent& e) { return e.type == SelectionNotify && e.xselection.requestor == window; }));
        Atom type = None;
        dying.Property32(window, property, &type);
        EXPECT_EQ(type, dying.Intern("INCR"));
        XDeleteProperty(display, window, property); // asks for the first chunk, never reads it
        XSync(display, False);
    }

    // Two others paste at the same time, their chunks interleaved.
    XProbe second;
    std::string first;
    std::string other;
    std::atomic<bool> secondOk { false };
    std::thread pasting([&] { secondOk = second.ReadSelection(clipboard, utf8, &other); });
    bool firstOk = fProbe.ReadSelection(clipboard, utf8, &first);
    pasting.join();
    ASSERT_TRUE(firstOk);
    ASSERT_TRUE(secondOk);
    EXPECT_TRUE(first == text);
    EXPECT_TRUE(other == text);
}

TEST_F(X11Window, XclipReadsTheClipboard)
{
    const std::string text = BigText(1024 * 1024 + 1);
    WithWindow([&] { kit::WindowAccess::SetClipboard(fWindow, text); });
    FILE* pipe = popen("timeout 20 xclip -o -selection clipboard -t UTF8_STRING", "r");
    ASSERT_NE(pipe, nullptr);
    std::string pasted;
    char buffer[65536];
    size_t length;
    while ((length = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        pasted.append(buffer, length);
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(pasted.size(), text.size());
    EXPECT_TRUE(pasted == text);
}

// xclip owns the clipboard with the text and answers one request: a large text it sends in pieces (INCR).
static void OwnClipboardWithXclip(const std::string& text)
{
    FILE* pipe = popen("timeout 20 xclip -selection clipboard -i -loops 1 >/dev/null 2>&1", "w");
    ASSERT_NE(pipe, nullptr);
    fwrite(text.data(), 1, text.size(), pipe);
    ASSERT_EQ(pclose(pipe), 0);
}

TEST_F(X11Window, ALargeClipboardIsPastedInPiecesAndTheNextPasteGetsOnlyItsOwnText)
{
    ProbeView* view = fWindow->fView;
    auto pasted = [&](size_t count) {
        return fProbe.WaitFor([&] {
            std::lock_guard guard(view->fLock);
            return view->fPastes.size() >= count;
        });
    };
    // Longer than a paste keeps, and cut there inside a character: "é" is two bytes, the limit's odd byte.
    std::string large = "a" + BigText(3 * 1024 * 1024);
    for (size_t i = 1; i < large.size(); i += 2)
        large.replace(i, 2, "\xC3\xA9");
    OwnClipboardWithXclip(large);
    WithWindow([&] {
        view->MakeFocus(true);
        kit::WindowAccess::RequestPaste(fWindow, view, false);
    });
    ASSERT_TRUE(pasted(1));
    {
        std::lock_guard guard(view->fLock);
        EXPECT_EQ(view->fPastes[0].size(), size_t(1 << 20) - 1);
        EXPECT_TRUE(view->fPastes[0] == large.substr(0, (1 << 20) - 1));
    }

    // Had the large one's pieces not been read to the end, one would be waiting where this answer goes.
    OwnClipboardWithXclip("the next one");
    WithWindow([&] { kit::WindowAccess::RequestPaste(fWindow, view, false); });
    ASSERT_TRUE(pasted(2));
    std::lock_guard guard(view->fLock);
    EXPECT_EQ(view->fPastes[1], "the next one");
}

// An owner of the test's own sends its text in pieces and stalls after the first, as a program that hangs
// would; meanwhile another owner takes the clipboard and a newer paste is asked for. Then the first goes
// on: its pieces must not reach the newer paste.
TEST_F(X11Window, APasteAskedForWhileAnOlderOneComesInPiecesGetsOnlyItsOwnText)
{
    ProbeView* view = fWindow->fView;
    XProbe owner;
    Display* display = owner.display();
    Window ownerWindow = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    Atom clipboard = owner.Intern("CLIPBOARD");
    Atom utf8 = owner.Intern("UTF8_STRING");
    XSetSelectionOwner(display, clipboard, ownerWindow, CurrentTime);
    XSync(display, False);
    WithWindow([&] {
        view->MakeFocus(true);
        kit::WindowAccess::RequestPaste(fWindow, view, false);
    });

    XEvent event;
    ASSERT_TRUE(owner.WaitForEvent(&event, [](const XEvent& e) { return e.type == SelectionRequest; }));
    const XSelectionRequestEvent request = event.xselectionrequest;
    XSelectInput(display, request.requestor, PropertyChangeMask);
    long size = 4 << 20;
    XChangeProperty(display, request.requestor, request.property, owner.Intern("INCR"), 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(&size), 1);
    XEvent answer {};
    answer.xselection = { SelectionNotify, 0, True, display, request.requestor, request.selection,
        request.target, request.property, request.time };
    XSendEvent(display, request.requestor, False, NoEventMask, &answer);
    XSync(display, False);
    auto deleted = [&] {
        return owner.WaitForEvent(&event, [&](const XEvent& e) {
            return e.type == PropertyNotify && e.xproperty.window == request.requestor
                && e.xproperty.atom == request.property && e.xproperty.state == PropertyDelete;
        });
    };
    auto sendPiece = [&](const std::string& piece) {
        XChangeProperty(display, request.requestor, request.property, utf8, 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(piece.data()), int(piece.size()));
        XSync(display, False);
    };
    ASSERT_TRUE(deleted()) << "the INCR answer was not read";
    sendPiece("the first piece of the old text");
    ASSERT_TRUE(deleted()) << "the first piece was not taken";

    OwnClipboardWithXclip("the next one");
    WithWindow([&] { kit::WindowAccess::RequestPaste(fWindow, view, false); });
    sendPiece("a piece of the old text that comes late");
    ASSERT_TRUE(deleted()) << "the old transfer was not read to its end";
    sendPiece("");
    ASSERT_TRUE(deleted());

    ASSERT_TRUE(fProbe.WaitFor([&] {
        std::lock_guard guard(view->fLock);
        return !view->fPastes.empty();
    }));
    EXPECT_FALSE(fProbe.WaitFor(
        [&] {
            std::lock_guard guard(view->fLock);
            return view->fPastes.size() > 1;
        },
        200'000));
    std::lock_guard guard(view->fLock);
    EXPECT_EQ(view->fPastes[0], "the next one");
}

TEST_F(X11Window, DeleteWindowReachesQuitRequested)
{
    fProbe.SendDeleteWindow(fXWindow);
    ASSERT_TRUE(fProbe.WaitFor([&] { return fWindow->fQuitRequests == 1; }));
    EXPECT_TRUE(fProbe.IsShown(fXWindow)) << "refused: still open";
    EXPECT_FALSE(*fDeleted);

    fWindow->fAllowQuit = true;
    fProbe.SendDeleteWindow(fXWindow);
    ASSERT_TRUE(fProbe.WaitFor([&] { return fDeleted->load(); }));
    EXPECT_EQ(fWindow = nullptr, nullptr);
    EXPECT_TRUE(fProbe.WaitFor([&] { return !fProbe.Exists(fXWindow); }));
    EXPECT_TRUE(fProbe.WaitFor([&] { return fApplication->CountWindows() == 0; }));
}

TEST_F(X11Window, WheelButtonsAndKeysReachTheViews)
{
    fProbe.SendButton(fXWindow, 5, 50, 50, 0, true); // down
    fProbe.SendButton(fXWindow, 5, 50, 50, 0, false);
    fProbe.SendButton(fXWindow, 4, 50, 50, ShiftMask, true); // up, Shift held: the view's to turn
    fProbe.SendButton(fXWindow, 7, 50, 50, 0, true); // horizontal wheel, right
    fProbe.SendButton(fXWindow, 1, 30, 40, 0, true);
    fProbe.SendButton(fXWindow, 1, 30, 40, Button1Mask, false);
    fProbe.SendKey(fXWindow, XK_Next, 0);
    fProbe.SendKey(fXWindow, XK_a, ControlMask);
    fProbe.SendKey(fXWindow, XK_End, ControlMask);
    fProbe.SendKey(fXWindow, XK_x, 0);
    ProbeView* view = fWindow->fView;
    auto keys = [&] {
        std::lock_guard guard(view->fLock);
        return view->fKeys.size();
    };
    ASSERT_TRUE(fProbe.WaitFor([&] { return keys() == 4; })) << keys();

    std::lock_guard guard(view->fLock);
    ASSERT_EQ(view->fWheel.size(), 3u);
    EXPECT_EQ(view->fWheel[0], BPoint(0, 1));
    EXPECT_EQ(view->fWheel[1], BPoint(0, -1));
    EXPECT_EQ(view->fWheelModifiers[1], B_SHIFT_KEY);
    EXPECT_EQ(view->fWheel[2], BPoint(1, 0));
    EXPECT_EQ(view->fMouse, std::vector<std::string> { "down 30,40" });
    EXPECT_EQ(view->fKeys[0].bytes, std::string(1, B_PAGE_DOWN));
    EXPECT_EQ(view->fKeys[1].bytes, "a");
    EXPECT_EQ(view->fKeys[1].modifiers, B_CONTROL_KEY | B_COMMAND_KEY);
    EXPECT_EQ(view->fKeys[2].bytes, std::string(1, B_END));
    EXPECT_EQ(view->fKeys[3].bytes, "x");
    EXPECT_EQ(view->fKeys[3].modifiers, 0);
}

// There is no window manager here to answer _NET_ACTIVE_WINDOW: a window shown or activated takes the
// keyboard itself, a click (not a turn of the wheel) brings it back, and a floating window that hides hands
// it to the window it belongs to.
TEST_F(X11Window, WithoutAWindowManagerShowingAndClickingGiveTheKeyboard)
{
    auto focus = [&] {
        Window window = None;
        int revertTo = 0;
        XGetInputFocus(fProbe.display(), &window, &revertTo);
        return window;
    };
    EXPECT_TRUE(fProbe.WaitFor([&] { return focus() == fXWindow; })) << "shown";

    BWindow* floating = new BWindow(BRect(400, 175, 499, 224), "Probe floating", B_FLOATING_WINDOW, 0);
    ASSERT_EQ(floating->AddToSubset(fWindow), B_OK);
    floating->Show();
    Window xfloating = fProbe.WaitForWindow("Probe floating");
    ASSERT_NE(xfloating, Window(None));
    EXPECT_TRUE(fProbe.WaitFor([&] { return focus() == xfloating; })) << "the floating window, shown";

    // The backend gives the focus before it posts the press: once the view has it, it is done.
    ProbeView* view = fWindow->fView;
    auto received = [&](size_t wheels, size_t clicks) {
        return fProbe.WaitFor([&] {
            std::lock_guard guard(view->fLock);
            return view->fWheel.size() == wheels && view->fMouse.size() == clicks;
        });
    };
    fProbe.SendButton(fXWindow, 4, 50, 50, 0, true);
    ASSERT_TRUE(received(1, 0));
    EXPECT_EQ(focus(), xfloating) << "the wheel turned over the other window";
    fProbe.SendButton(fXWindow, 1, 30, 40, 0, true);
    fProbe.SendButton(fXWindow, 1, 30, 40, Button1Mask, false);
    ASSERT_TRUE(received(1, 1));
    EXPECT_EQ(focus(), fXWindow) << "clicked";

    floating->Activate();
    EXPECT_TRUE(fProbe.WaitFor([&] { return focus() == xfloating; })) << "the floating window, activated";
    floating->Hide();
    EXPECT_TRUE(fProbe.WaitFor([&] { return focus() == fXWindow; })) << "the floating window, hidden";
    if (floating->Lock())
        floating->Quit();
}

// The mask of the modifier Num_Lock is on in the server's map, 0 if none.
unsigned int NumLockMask(Display* display)
{
    KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(display);
    unsigned int mask = 0;
    for (int modifier = 0; modifier < 8 && numLock != 0; modifier++) {
        for (int i = 0; i < map->max_keypermod; i++) {
            if (map->modifiermap[modifier * map->max_keypermod + i] == numLock)
                mask = 1u << modifier;
        }
    }
    XFreeModifiermap(map);
    return mask;
}

TEST_F(X11Window, KeysArriveAsTheKitsKeyCodes)
{
    const int32 ctrl = B_CONTROL_KEY | B_COMMAND_KEY;
    const unsigned int numLock = NumLockMask(fProbe.display());
    struct Case {
        const char* why;
        unsigned long keysym;
        unsigned int state;
        std::string bytes;
        int32 key;
        int32 modifiers;
    };
    const std::vector<Case> cases = {
        { "Home", XK_Home, 0, std::string(1, B_HOME), B_HOME, 0 },
        { "Ctrl+Home is not Ctrl+A", XK_Home, ControlMask, std::string(1, B_HOME), B_HOME, ctrl },
        { "Ctrl+A", XK_a, ControlMask, "a", 'a', ctrl },
        { "Shift+Ctrl+A", XK_a, ControlMask | ShiftMask, "A", 'A', ctrl | B_SHIFT_KEY },
        { "keypad Home, NumLock off", XK_KP_Home, 0, std::string(1, B_HOME), B_HOME, 0 },
        { "keypad End", XK_KP_End, 0, std::string(1, B_END), B_END, 0 },
        { "keypad Prior", XK_KP_Prior, 0, std::string(1, B_PAGE_UP), B_PAGE_UP, 0 },
        { "keypad Next", XK_KP_Next, 0, std::string(1, B_PAGE_DOWN), B_PAGE_DOWN, 0 },
        { "keypad Up", XK_KP_Up, 0, std::string(1, B_UP_ARROW), B_UP_ARROW, 0 },
        { "keypad Down", XK_KP_Down, 0, std::string(1, B_DOWN_ARROW), B_DOWN_ARROW, 0 },
        { "keypad Left", XK_KP_Left, 0, std::string(1, B_LEFT_ARROW), B_LEFT_ARROW, 0 },
        { "keypad Right", XK_KP_Right, 0, std::string(1, B_RIGHT_ARROW), B_RIGHT_ARROW, 0 },
        { "Ctrl+Insert", XK_Insert, ControlMask, std::string(1, B_INSERT), B_INSERT, ctrl },
        { "Ctrl+keypad Insert", XK_KP_Insert, ControlMask, std::string(1, B_INSERT), B_INSERT, ctrl },
        { "F1", XK_F1, 0, std::string(1, B_FUNCTION_KEY), B_F1_KEY, 0 },
        { "F12", XK_F12, 0, std::string(1, B_FUNCTION_KEY), B_F12_KEY, 0 },
        { "a letter", XK_x, 0, "x", 'x', 0 },
    };
    std::vector<Case> sent = cases;
    if (numLock != 0) // with NumLock on, the keypad types its digits
        sent.push_back({ "keypad 7, NumLock on", XK_KP_Home, numLock, "7", '7', 0 });
    for (const Case& c : sent)
        fProbe.SendKey(fXWindow, c.keysym, c.state);
    ProbeView* view = fWindow->fView;
    auto keys = [&] {
        std::lock_guard guard(view->fLock);
        return view->fKeys.size();
    };
    ASSERT_TRUE(fProbe.WaitFor([&] { return keys() == sent.size(); })) << keys();
    std::lock_guard guard(view->fLock);
    for (size_t i = 0; i < sent.size(); i++) {
        EXPECT_EQ(view->fKeys[i].bytes, sent[i].bytes) << sent[i].why;
        EXPECT_EQ(view->fKeys[i].key, sent[i].key) << sent[i].why;
        EXPECT_EQ(view->fKeys[i].modifiers, sent[i].modifiers) << sent[i].why;
    }
}

TEST_F(X11Window, ResizingByAnotherClientLaysTheViewsOut)
{
    XResizeWindow(fProbe.display(), fXWindow, 431, 201);
    XFlush(fProbe.display());
    auto size = [&] {
        std::lock_guard guard(fWindow->fView->fLock);
        return fWindow->fView->fSize;
    };
    ASSERT_TRUE(fProbe.WaitFor([&] { return size() == BPoint(430, 200); }));
    WithWindow([&] { EXPECT_EQ(fWindow->Frame(), BRect(10, 175, 440, 375)); });
    // The new area is painted too: the view's white reaches the far corner.
    EXPECT_TRUE(fProbe.WaitFor([&] { return fProbe.Pixel(fXWindow, 430, 200) == 0xFFFFFF; }));
}

namespace {

// Posts nothing anywhere: for backends made without a window.
class NullHost : public kit::WindowHost {
public:
    void PostEvent(const BMessage&) override { }
    kit::TextRange PrimaryText() override { return kit::TextRange { kit::TextSnapshot::Empty(), 0, 0 }; }
    void SelectionLost(kit::Selection) override { }
};

// Counts what the backend posts, as the window's queue would receive it.
class CountingHost : public NullHost {
public:
    void PostEvent(const BMessage&) override
    {
        std::lock_guard guard(fLock);
        fPosted++;
        fChanged.notify_all();
    }
    int Posted()
    {
        std::lock_guard guard(fLock);
        return fPosted;
    }
    // False when fewer than `count` have come after `timeout`, or once Abandon was called.
    bool WaitForPosted(int count, bigtime_t timeout)
    {
        std::unique_lock guard(fLock);
        fChanged.wait_for(
            guard, std::chrono::microseconds(timeout), [&] { return fPosted >= count || fAbandoned; });
        return fPosted >= count && !fAbandoned;
    }
    void Abandon()
    {
        std::lock_guard guard(fLock);
        fAbandoned = true;
        fChanged.notify_all();
    }

private:
    std::mutex fLock;
    std::condition_variable fChanged;
    int fPosted = 0;
    bool fAbandoned = false;
};

} // namespace

// The window's thread sleeps on the connection's descriptor once ProcessEvents returns. An event that
// its last Xlib call read into the client's queue would wait there unseen, the descriptor quiet, until some
// later event happened to wake the thread: a paste would stall halfway. Bursts from another client, whose
// events come in while the backend is busy with those before them, reach that moment now and then.
TEST(X11WindowEvents, NoEventStaysBehindAQuietDescriptor)
{
    CountingHost host;
    kit::WindowSpec setup;
    setup.frame = BRect(10, 10, 109, 59);
    setup.title = "Event burst probe";
    std::string error;
    std::unique_ptr<kit::WindowBackend> backend = kit::CreateWindowBackend(&host, setup, &error);
    ASSERT_NE(backend, nullptr) << error;
    backend->Show();
    XProbe probe;
    const Window window = probe.WaitForWindow(setup.title);
    ASSERT_NE(window, Window(None));

    const int kRounds = 500;
    const int kBurst = 8;
    std::atomic<int> sent { 0 };
    std::thread sender([&] {
        for (int round = 0; round < kRounds; round++) {
            for (int i = 0; i < kBurst; i++)
                probe.SendButton(window, 5, 5, 5, 0, true); // a wheel step: one message each
            // Once the server has answered, the burst is on the backend's descriptor or already read.
            XSync(probe.display(), False);
            sent += kBurst;
            // Each burst ends with an event that nothing comes after to wake the reader.
            if (!host.WaitForPosted(sent, kPatience))
                return;
        }
    });
    // What the window's thread does: handle everything, then sleep on the descriptor.
    const int fd = backend->ConnectionFd();
    bool stuck = false;
    while (!stuck) {
        backend->ProcessEvents();
        if (host.Posted() == kRounds * kBurst)
            break;
        pollfd ready = { fd, POLLIN, 0 };
        if (poll(&ready, 1, 2000) > 0 || sent == host.Posted())
            continue;
        // A delivered burst is unread and the descriptor quiet: Xlib has it, and nothing will wake us.
        stuck = poll(&ready, 1, 100) == 0;
    }
    host.Abandon();
    sender.join();
    EXPECT_FALSE(stuck) << "events left in Xlib's queue with the descriptor quiet, after " << host.Posted();
    EXPECT_EQ(host.Posted(), kRounds * kBurst);
}

std::unique_ptr<kit::WindowBackend> LaunchWindow(kit::WindowHost* host, const char* title)
{
    kit::WindowSpec setup;
    setup.frame = BRect(10, 10, 109, 59);
    setup.title = title;
    std::string error;
    std::unique_ptr<kit::WindowBackend> window = kit::CreateWindowBackend(host, setup, &error);
    EXPECT_NE(window, nullptr) << error;
    return window;
}

TEST(X11Launch, ALaterClaimRaisesTheHolderAndAClosedHolderHoldsNothing)
{
    const std::string signature = "application/x-vnd.test-Launch" + std::to_string(getpid());
    NullHost host;
    std::unique_ptr<kit::WindowBackend> running = LaunchWindow(&host, "Launch probe");
    ASSERT_NE(running, nullptr);
    EXPECT_TRUE(running->ClaimLaunch(signature)) << "nothing runs yet";

    // Left unmapped: the later claim must bring it up.
    XProbe probe;
    std::unique_ptr<kit::WindowBackend> later = LaunchWindow(&host, "Launch later");
    ASSERT_NE(later, nullptr);
    EXPECT_FALSE(later->ClaimLaunch(signature));
    EXPECT_NE(probe.WaitForWindow("Launch probe"), Window(None));
    EXPECT_TRUE(later->ClaimLaunch(signature + ".other")) << "another application is another claim";

    running.reset();
    std::unique_ptr<kit::WindowBackend> next = LaunchWindow(&host, "Launch next");
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->ClaimLaunch(signature)) << "a closed window no longer holds the launch";
}

// Windows of separate connections claiming on threads of their own, released together: the server must
// let exactly one of them through, however the requests interleave.
TEST(X11Launch, OfClaimsMadeAtOnceExactlyOneHolds)
{
    const int kCopies = 8;
    const int kRounds = 10;
    NullHost host;
    for (int round = 0; round < kRounds; round++) {
        const std::string signature
            = "application/x-vnd.test-Race" + std::to_string(getpid()) + "." + std::to_string(round);
        std::vector<std::unique_ptr<kit::WindowBackend>> copies;
        for (int i = 0; i < kCopies; i++) {
            copies.push_back(LaunchWindow(&host, "Launch race"));
            ASSERT_NE(copies.back(), nullptr);
        }
        std::latch start(kCopies);
        std::atomic<int> holders { 0 };
        std::vector<std::thread> threads;
        for (auto& copy : copies) {
            threads.emplace_back([&, window = copy.get()] {
                start.arrive_and_wait();
                if (window->ClaimLaunch(signature))
                    holders++;
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(holders.load(), 1) << "round " << round;
    }
}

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
