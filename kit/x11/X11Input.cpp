/*
 * Turns X key, button and motion events into the kit's messages, each stamped with the time of
 * translation rather than the X server's own. Nothing is kept between calls: modifiers and held
 * buttons are worked out afresh from the event's state mask, and pointer positions go through the
 * window's Scale. A key is first resolved to a keysym and text, by the input method or by Xlib
 * directly, and the keysym then decides whether that text stands or a key code replaces it.
 */
#include "X11Input.h"

#include "Utf8.h"
#include "X11InputMethod.h"

#include <AppDefs.h>
#include <InterfaceDefs.h>

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <string>

namespace kit::x11 {

namespace {

// Keys that type no character, as the single-byte codes views switch on. A keypad key with NumLock off
// arrives as its own keysym and is the same key as its twin beside the letters.
char ControlCode(KeySym key)
{
    switch (key) {
    case XK_BackSpace:
        return B_BACKSPACE;
    case XK_Tab:
    // Shift+Tab commonly arrives as ISO_Left_Tab; it becomes a plain tab here, and Shift shows
    // only in the message's modifiers.
    case XK_ISO_Left_Tab:
    case XK_KP_Tab:
        return B_TAB;
    case XK_Return:
    case XK_KP_Enter:
        return B_ENTER;
    case XK_Escape:
        return B_ESCAPE;
    case XK_Left:
    case XK_KP_Left:
        return B_LEFT_ARROW;
    case XK_Right:
    case XK_KP_Right:
        return B_RIGHT_ARROW;
    case XK_Up:
    case XK_KP_Up:
        return B_UP_ARROW;
    case XK_Down:
    case XK_KP_Down:
        return B_DOWN_ARROW;
    case XK_Home:
    case XK_KP_Home:
        return B_HOME;
    case XK_End:
    case XK_KP_End:
        return B_END;
    case XK_Prior:
    case XK_KP_Prior:
        return B_PAGE_UP;
    case XK_Next:
    case XK_KP_Next:
        return B_PAGE_DOWN;
    case XK_Delete:
    case XK_KP_Delete:
        return B_DELETE;
    case XK_Insert:
    case XK_KP_Insert:
        return B_INSERT;
    default:
        return 0;
    }
}

// The text a key types: Latin-1 from XLookupString, or the Unicode keysyms (0x01000000 + code point)
// that Latin-1 cannot hold.
std::string TypedText(XKeyEvent* event, KeySym* key)
{
    char buffer[32];
    int length = XLookupString(event, buffer, sizeof buffer, key, nullptr);
    std::string text;
    // For example, keysym 0x010020AC gives code point 0x20AC, the euro sign; whatever bytes
    // XLookupString wrote are ignored.
    if ((*key & 0xFF000000) == 0x01000000) {
        utf8::Append(&text, uint32(*key & 0x00FFFFFF));
        return text;
    }
    // XLookupString does not terminate the buffer, so only its length counts. The cast to uint8
    // keeps bytes above 0x7F from turning negative: 0xE9 is appended as U+00E9, two bytes in
    // UTF-8.
    for (int i = 0; i < length; i++)
        utf8::Append(&text, uint8(buffer[i]));
    return text;
}

} // namespace

int32 Modifiers(unsigned int state)
{
    int32 modifiers = 0;
    if (state & ShiftMask)
        modifiers |= B_SHIFT_KEY;
    // Ctrl sets both bits, so a view testing for either one sees it.
    if (state & ControlMask)
        modifiers |= B_CONTROL_KEY | B_COMMAND_KEY;
    if (state & Mod1Mask)
        modifiers |= B_OPTION_KEY;
    return modifiers;
}

int32 ButtonBit(unsigned int button)
{
    switch (button) {
    case Button1:
        return B_PRIMARY_MOUSE_BUTTON;
    case Button2:
        return B_TERTIARY_MOUSE_BUTTON;
    case Button3:
        return B_SECONDARY_MOUSE_BUTTON;
    default:
        // Zero leaves a button mask unchanged whether it is added or removed.
        return 0;
    }
}

int32 Buttons(unsigned int state)
{
    int32 buttons = 0;
    if (state & Button1Mask)
        buttons |= B_PRIMARY_MOUSE_BUTTON;
    if (state & Button2Mask)
        buttons |= B_TERTIARY_MOUSE_BUTTON;
    if (state & Button3Mask)
        buttons |= B_SECONDARY_MOUSE_BUTTON;
    return buttons;
}

// The event's type is not checked, so callers pass key presses only. When the result is false, the
// message is left untouched.
bool KeyMessage(XKeyEvent* event, X11InputMethod* method, BMessage* message)
{
    KeySym key = NoSymbol;
    std::string text;
    // With Ctrl held XLookupString yields control characters (Ctrl+A is 0x01, which is B_HOME); views
    // want the key's own character beside the modifier instead, which the input method would not give.
    XKeyEvent plain = *event;
    // Only the copy loses Ctrl; the modifiers sent below still come from the original event.
    plain.state &= ~ControlMask;
    bool control = (event->state & ControlMask) != 0;
    if (control || method == nullptr || !method->LookUp(event, &text, &key))
        text = TypedText(&plain, &key);
    int32 keyCode = 0;
    if (key >= XK_F1 && key <= XK_F12) {
        // All function keys share this one byte of text, so "key" is what tells them apart: F5
        // gives B_F1_KEY + 4.
        text.assign(1, B_FUNCTION_KEY);
        keyCode = B_F1_KEY + int32(key - XK_F1);
    } else if (key == XK_Menu) {
        text.assign(1, B_FUNCTION_KEY);
        keyCode = B_MENU_KEY;
    } else if (char code = ControlCode(key)) {
        // Replaces the text looked up, which for Return would be a carriage return.
        text.assign(1, code);
        keyCode = code;
    } else if (text.empty() || uint8(text[0]) < 0x20 || text[0] == 0x7F) {
        // Shift alone ends here with empty text, as do leftover control characters. The cast to
        // uint8 matters: as a signed char, the lead byte of a UTF-8 sequence would pass for one
        // below 0x20.
        return false;
    } else {
        // An input method may commit several characters at once; "bytes" carries them all, "key"
        // only the first one's code point.
        keyCode = int32(utf8::CodeAt(text, 0));
    }
    *message = BMessage(B_KEY_DOWN);
    message->AddInt64("when", system_time());
    message->AddString("bytes", text);
    message->AddInt32("key", keyCode);
    message->AddInt32("modifiers", Modifiers(event->state));
    return true;
}

bool ButtonMessage(const XButtonEvent& event, const Scale& scale, BMessage* message)
{
    BPoint where = scale.ToLogical(event.x, event.y);
    if (event.button >= 4 && event.button <= 7) {
        // X reports each wheel step as a press and a release; counting both would scroll twice.
        if (event.type != ButtonPress)
            return false;
        float dx = 0;
        float dy = 0;
        switch (event.button) {
        case 4:
            dy = -1;
            break;
        case 5:
            dy = 1;
            break;
        case 6:
            dx = -1;
            break;
        case 7:
            dx = 1;
            break;
        }
        *message = BMessage(B_MOUSE_WHEEL_CHANGED);
        message->AddInt64("when", system_time());
        message->AddPoint("where", where);
        message->AddFloat("be:wheel_delta_x", dx);
        message->AddFloat("be:wheel_delta_y", dy);
        message->AddInt32("modifiers", Modifiers(event.state));
        return true;
    }
    // The state is that from before the event: add the pressed button, take away the released one.
    int32 buttons = Buttons(event.state);
    // With the right button held, pressing the left gives primary and secondary together;
    // releasing the left then leaves secondary. Buttons past 7 still produce a message, with the
    // mask unchanged.
    if (event.type == ButtonPress)
        buttons |= ButtonBit(event.button);
    else
        buttons &= ~ButtonBit(event.button);
    *message = BMessage(event.type == ButtonPress ? B_MOUSE_DOWN : B_MOUSE_UP);
    message->AddInt64("when", system_time());
    message->AddPoint("where", where);
    message->AddInt32("buttons", buttons);
    message->AddInt32("modifiers", Modifiers(event.state));
    return true;
}

BMessage MotionMessage(const XMotionEvent& event, const Scale& scale)
{
    BMessage message(B_MOUSE_MOVED);
    message.AddInt64("when", system_time());
    message.AddPoint("where", scale.ToLogical(event.x, event.y));
    // Motion changes no button, so the state needs no correction here, unlike in ButtonMessage.
    message.AddInt32("buttons", Buttons(event.state));
    message.AddInt32("modifiers", Modifiers(event.state));
    return message;
}

} // namespace kit::x11
