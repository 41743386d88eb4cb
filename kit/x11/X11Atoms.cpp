#include "X11Atoms.h"

namespace kit::x11 {

void Atoms::Intern(Display* display)
{
    char* names[] = {
        const_cast<char*>("WM_PROTOCOLS"),
        const_cast<char*>("WM_DELETE_WINDOW"),
        const_cast<char*>("_NET_WM_PING"),
        const_cast<char*>("_NET_WM_NAME"),
        const_cast<char*>("_NET_WM_ICON_NAME"),
        const_cast<char*>("_NET_WM_PID"),
        const_cast<char*>("_NET_WM_ICON"),
        const_cast<char*>("_NET_WM_WINDOW_TYPE"),
        const_cast<char*>("_NET_WM_WINDOW_TYPE_NORMAL"),
        const_cast<char*>("_NET_ACTIVE_WINDOW"),
        const_cast<char*>("_NET_SUPPORTED"),
        const_cast<char*>("_NET_SUPPORTING_WM_CHECK"),
        const_cast<char*>("UTF8_STRING"),
        const_cast<char*>("CLIPBOARD"),
        const_cast<char*>("TARGETS"),
        const_cast<char*>("TEXT"),
        const_cast<char*>("MULTIPLE"),
        const_cast<char*>("TIMESTAMP"),
        const_cast<char*>("INCR"),
        const_cast<char*>("ATOM_PAIR"),
        const_cast<char*>("_NET_WM_WINDOW_TYPE_UTILITY"),
        const_cast<char*>("_NET_WM_STATE"),
        const_cast<char*>("_NET_WM_STATE_SKIP_TASKBAR"),
        const_cast<char*>("_NET_WM_STATE_SKIP_PAGER"),
        const_cast<char*>("_NET_WM_WINDOW_TYPE_POPUP_MENU"),
        const_cast<char*>("CLIPBOARD_MANAGER"),
        const_cast<char*>("SAVE_TARGETS"),
        const_cast<char*>("_KIT_SAVE_TARGETS"),
        const_cast<char*>("_KIT_PASTE"),
        const_cast<char*>("_KIT_PASTE_NEXT"),
        const_cast<char*>("_KIT_TIMESTAMP"),
    };
    Atom* slots[] = { &wmProtocols, &wmDeleteWindow, &netWmPing, &netWmName, &netWmIconName, &netWmPid,
        &netWmIcon, &netWmWindowType, &netWmWindowTypeNormal, &netActiveWindow, &netSupported,
        &netSupportingWmCheck, &utf8String, &clipboard, &targets, &text, &multiple, &timestamp, &incr,
        &atomPair, &netWmWindowTypeUtility, &netWmState, &netWmStateSkipTaskbar, &netWmStateSkipPager,
        &netWmWindowTypePopupMenu, &clipboardManager, &saveTargets, &kitSaveTargets, &kitPaste, &kitPasteNext,
        &kitTimestamp };
    constexpr int count = sizeof names / sizeof names[0];
    static_assert(count == sizeof slots / sizeof slots[0]);
    Atom atoms[count];
    XInternAtoms(display, names, count, False, atoms);
    for (int i = 0; i < count; i++)
        *slots[i] = atoms[i];
}

} // namespace kit::x11
