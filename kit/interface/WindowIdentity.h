#pragma once

// How a window names itself and what icon it shows, from the application's signature and resources.

#include <SupportDefs.h>

#include <string>
#include <vector>

namespace kit {

// The application's name for WM_CLASS: the signature's last word, after its last '/', '.' or '-', with
// its first letter upper-cased ("application/x-vnd.zelmorax-Kelvane" → "Kelvane"). The window's class is
// this name and its instance the name in lower case ("kelvane"), so a desktop entry's StartupWMClass is
// the name itself. Empty for an empty signature.
std::string AppNameFromSignature(const std::string& signature);

// The application's icons (IconResources.h: 128, 64, 32 and 16 pixels square) as _NET_WM_ICON data,
// largest first; those the executable lacks are left out, so it is empty when it carries none. Decoded
// once, by the first window that asks.
const std::vector<uint32>& ApplicationIcon();

} // namespace kit
