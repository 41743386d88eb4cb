#pragma once

// The modifier keys held with an input message, read one way everywhere in the kit.
//
// The display sets both B_CONTROL_KEY and B_COMMAND_KEY for Ctrl (the platform's command key is Ctrl here);
// a view asks HasControl rather than either bit.

#include <InterfaceDefs.h>
#include <Message.h>

namespace kit {

// The message's "modifiers", 0 for none or no message.
inline int32 ModifiersOf(const BMessage* message)
{
    return message != nullptr ? message->GetInt32("modifiers", 0) : 0;
}

inline bool HasControl(int32 modifiers)
{
    return (modifiers & (B_CONTROL_KEY | B_COMMAND_KEY)) != 0;
}

inline bool HasShift(int32 modifiers)
{
    return (modifiers & B_SHIFT_KEY) != 0;
}

} // namespace kit
