#include "X11Launch.h"

#include "X11Connection.h"
#include "X11Display.h"

#include <unistd.h>

namespace kit::x11 {

namespace {

// The owner may be gone by the time it is raised (that copy was just ending); then the claim is tried
// again, a few times at most.
const int kClaimAttempts = 5;

// The owner of `launch` once the call is done: `self` when it was free.
Window TakeIfFree(Display* display, Atom launch, Window self)
{
    XGrabServer(display);
    Window owner = XGetSelectionOwner(display, launch);
    if (owner == None) {
        XSetSelectionOwner(display, launch, self, CurrentTime);
        owner = XGetSelectionOwner(display, launch);
    }
    XUngrabServer(display);
    XFlush(display);
    return owner;
}

// False when the owner went away before it could be raised.
bool Raise(Display* display, Window owner, const Atoms& atoms)
{
    ErrorTrap trap(display);
    ActivateWindow(display, owner, atoms, CurrentTime);
    return !trap.Failed();
}

} // namespace

std::string LaunchSelectionName(const std::string& signature)
{
    return "_KIT_LAUNCH_" + std::to_string(getuid()) + "_" + signature;
}

bool ClaimLaunch(Display* display, Window self, Atom launch, const Atoms& atoms)
{
    for (int attempt = 0; attempt < kClaimAttempts; attempt++) {
        Window owner = TakeIfFree(display, launch, self);
        if (owner == self)
            return true;
        if (Raise(display, owner, atoms))
            return false;
    }
    // Every owner found was ending as it was found: better a window of our own than none at all.
    return true;
}

} // namespace kit::x11
