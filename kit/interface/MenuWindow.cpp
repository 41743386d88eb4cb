#include "MenuWindow.h"
#include "WindowAccess.h"

#include <AppDefs.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <Screen.h>

#include "WindowBackend.h"

#include <algorithm>

namespace kit {

MenuWindow::MenuWindow(BPopUpMenu* menu, BPoint where, BWindow* opener)
    : BWindow(BRect(where, where + BPoint(1, 1)), menu->Name(), B_BORDERED_WINDOW,
        B_NOT_RESIZABLE | B_NOT_MOVABLE | kPopUpWindowFlag)
    , fMenu(menu)
{
    menu->MoveTo(B_ORIGIN);
    AddChild(menu);
    menu->SetMenuWindow(this);
    menu->MakeFocus(true);
    float width = 0;
    float height = 0;
    menu->GetPreferredSize(&width, &height);
    menu->ResizeTo(width, height);
    ResizeTo(width, height);
    Place(where);
    if (opener != nullptr && InitCheck() == B_OK)
        kit::WindowAccess::Backend(opener)->ReleasePointer();
}

MenuWindow::~MenuWindow()
{
    fMenu->SetMenuWindow(nullptr);
    RemoveChild(fMenu);
    fMenu->Closed();
}

// Just below and to the right of the point, so that the pointer is not over an item yet; to the left of it
// or above it where the screen would end first.
void MenuWindow::Place(BPoint where)
{
    BRect frame = Frame();
    BPoint leftTop = where + BPoint(1, 1);
    BScreen screen(this);
    if (screen.IsValid()) {
        BRect edges = screen.Frame();
        if (leftTop.x + frame.Width() > edges.right)
            leftTop.x = where.x - 1 - frame.Width();
        if (leftTop.y + frame.Height() > edges.bottom)
            leftTop.y = where.y - 1 - frame.Height();
        leftTop.x = std::clamp(leftTop.x, edges.left, std::max(edges.left, edges.right - frame.Width()));
        leftTop.y = std::clamp(leftTop.y, edges.top, std::max(edges.top, edges.bottom - frame.Height()));
    }
    MoveTo(leftTop);
}

// The pointer is the menu's while it is shown, inside it or not: the display reports every event relative to
// this window.
void MenuWindow::DispatchMessage(BMessage* message)
{
    BPoint where;
    switch (message->what) {
    case B_MOUSE_DOWN:
    case B_MOUSE_UP:
    case B_MOUSE_MOVED:
        if (message->FindPoint("where", &where) != B_OK)
            return;
        where = fMenu->ConvertFromWindow(where);
        if (message->what == B_MOUSE_DOWN)
            fMenu->MouseDown(where);
        else if (message->what == B_MOUSE_UP)
            fMenu->MouseUp(where);
        else
            fMenu->MouseMoved(
                where, fMenu->Bounds().Contains(where) ? B_INSIDE_VIEW : B_OUTSIDE_VIEW, nullptr);
        return;
    default:
        BWindow::DispatchMessage(message);
        return;
    }
}

} // namespace kit
