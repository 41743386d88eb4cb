/*
 * Fetches the atoms from the X server with a single call and stores each in its member of Atoms.
 * One table drives both halves: Intern gathers the names from it in row order, then deals the
 * answers out to the members in that same order.
 */
#include "X11Atoms.h"

#include <iterator>

namespace kit::x11 {

namespace {

// Each atom's name beside the member it fills: one table, so that a name and its slot cannot part.
struct AtomName {
    const char* name;
    // A pointer to member belongs to no one object, so a single constant table can fill any Atoms.
    Atom Atoms::*slot;
};

// Rows may stand in any order, since each names its own slot. A new member of Atoms needs a row
// here too, or the size check below stops the build.
const AtomName kAtomNames[] = {
    { "WM_PROTOCOLS", &Atoms::wmProtocols },
    { "WM_DELETE_WINDOW", &Atoms::wmDeleteWindow },
    { "_NET_WM_PING", &Atoms::netWmPing },
    { "_NET_WM_NAME", &Atoms::netWmName },
    { "_NET_WM_ICON_NAME", &Atoms::netWmIconName },
    { "_NET_WM_PID", &Atoms::netWmPid },
    { "_NET_WM_ICON", &Atoms::netWmIcon },
    { "_NET_WM_WINDOW_TYPE", &Atoms::netWmWindowType },
    { "_NET_WM_WINDOW_TYPE_NORMAL", &Atoms::netWmWindowTypeNormal },
    { "_NET_ACTIVE_WINDOW", &Atoms::netActiveWindow },
    { "_NET_SUPPORTED", &Atoms::netSupported },
    { "_NET_SUPPORTING_WM_CHECK", &Atoms::netSupportingWmCheck },
    { "UTF8_STRING", &Atoms::utf8String },
    { "CLIPBOARD", &Atoms::clipboard },
    { "TARGETS", &Atoms::targets },
    { "TEXT", &Atoms::text },
    { "MULTIPLE", &Atoms::multiple },
    { "TIMESTAMP", &Atoms::timestamp },
    { "INCR", &Atoms::incr },
    { "ATOM_PAIR", &Atoms::atomPair },
    { "_NET_WM_WINDOW_TYPE_UTILITY", &Atoms::netWmWindowTypeUtility },
    { "_NET_WM_STATE", &Atoms::netWmState },
    { "_NET_WM_STATE_SKIP_TASKBAR", &Atoms::netWmStateSkipTaskbar },
    { "_NET_WM_STATE_SKIP_PAGER", &Atoms::netWmStateSkipPager },
    { "_NET_WM_WINDOW_TYPE_POPUP_MENU", &Atoms::netWmWindowTypePopupMenu },
    { "CLIPBOARD_MANAGER", &Atoms::clipboardManager },
    { "SAVE_TARGETS", &Atoms::saveTargets },
    { "_KIT_SAVE_TARGETS", &Atoms::kitSaveTargets },
    { "_KIT_PASTE", &Atoms::kitPaste },
    { "_KIT_PASTE_NEXT", &Atoms::kitPasteNext },
    { "_KIT_TIMESTAMP", &Atoms::kitTimestamp },
};
// Every member of Atoms has its row.
static_assert(sizeof(Atoms) == std::size(kAtomNames) * sizeof(Atom));

} // namespace

void Atoms::Intern(Display* display)
{
    constexpr int count = int(std::size(kAtomNames));
    char* names[count];
    // XInternAtoms takes pointers to plain char though it only reads the names, hence the cast.
    for (int i = 0; i < count; i++)
        names[i] = const_cast<char*>(kAtomNames[i].name);
    Atom atoms[count];
    // False asks the server to create names it does not know yet, rather than answer None for
    // them.
    XInternAtoms(display, names, count, False, atoms);
    for (int i = 0; i < count; i++)
        this->*kAtomNames[i].slot = atoms[i];
}

} // namespace kit::x11
