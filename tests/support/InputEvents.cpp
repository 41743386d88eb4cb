/*
 * Builds input messages in layers: Stamped adds the fields common to all, Pointer adds position
 * and buttons, and the public functions add what is particular to their kind. The shorter key
 * functions all end in the KeyDown that takes an explicit key.
 */
#include "InputEvents.h"

#include "Utf8.h"

#include <AppDefs.h>

namespace kit::test::input {

namespace {

BMessage Stamped(uint32 what, bigtime_t when, int32 modifiers)
{
    BMessage message(what);
    // Zero means now, so a test that needs exact gaps between presses must pass nonzero times.
    message.AddInt64("when", when != 0 ? when : system_time());
    message.AddInt32("modifiers", modifiers);
    return message;
}

BMessage Pointer(uint32 what, BPoint where, int32 buttons, int32 modifiers, bigtime_t when)
{
    BMessage message = Stamped(what, when, modifiers);
    message.AddPoint("where", where);
    message.AddInt32("buttons", buttons);
    return message;
}

} // namespace

BMessage KeyDown(const std::string& bytes, int32 modifiers, int32 key)
{
    BMessage message = Stamped(B_KEY_DOWN, 0, modifiers);
    message.AddString("bytes", bytes);
    message.AddInt32("key", key);
    return message;
}

BMessage KeyDown(const std::string& bytes, int32 modifiers)
{
    // Empty bytes have no first character to decode, so the key is 0; "a" gives 97.
    return KeyDown(bytes, modifiers, bytes.empty() ? 0 : int32(utf8::CodeAt(bytes, 0)));
}

BMessage KeyDown(char code, int32 modifiers)
{
    return KeyDown(std::string(1, code), modifiers, code);
}

BMessage FunctionKeyDown(int32 key, int32 modifiers)
{
    // The bytes are the same for every function key; only "key" tells them apart.
    return KeyDown(std::string(1, B_FUNCTION_KEY), modifiers, key);
}

BMessage MouseDown(BPoint where, const Press& press)
{
    BMessage message = Pointer(B_MOUSE_DOWN, where, press.buttons, press.modifiers, press.when);
    // Zero is left out rather than stored, so the receiver can tell "not counted" from a count.
    if (press.clicks != 0)
        message.AddInt32("clicks", press.clicks);
    return message;
}

BMessage MouseUp(BPoint where, int32 buttons, bigtime_t when)
{
    return Pointer(B_MOUSE_UP, where, buttons, 0, when);
}

BMessage MouseMoved(BPoint where, int32 buttons, int32 modifiers)
{
    return Pointer(B_MOUSE_MOVED, where, buttons, modifiers, 0);
}

BMessage WheelChanged(BPoint where, float dx, float dy, int32 modifiers)
{
    BMessage message = Stamped(B_MOUSE_WHEEL_CHANGED, 0, modifiers);
    message.AddPoint("where", where);
    message.AddFloat("be:wheel_delta_x", dx);
    message.AddFloat("be:wheel_delta_y", dy);
    return message;
}

} // namespace kit::test::input
