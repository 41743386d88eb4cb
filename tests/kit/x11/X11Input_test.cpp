// Input from the server as the views receive it: the wheel, buttons and keys as the kit's codes, and who
// has the keyboard when there is no window manager to say.

#include "X11WindowFixture.h"

#include <X11/keysym.h>

#include <string>
#include <vector>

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

namespace {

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

} // namespace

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
