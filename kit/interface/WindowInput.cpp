// Where the window's input goes: the view under the pointer (or the one holding it), the focus view.

#include <Window.h>

#include <AppDefs.h>
#include <Message.h>
#include <View.h>

#include "ViewAccess.h"

#include <cmath>
#include <cstring>

namespace {

// Presses this close in time and place count as one double (triple, ...) click.
const bigtime_t kMultiClickInterval = 400'000;
const float kMultiClickDistance = 4;

// Keys go here while no view has the focus.
BView* FirstFocusable(BView* view)
{
    if (view == nullptr)
        return nullptr;
    if (view->AcceptsFocus())
        return view;
    for (int32 i = 0; i < view->CountChildren(); i++) {
        if (BView* found = FirstFocusable(view->ChildAt(i)))
            return found;
    }
    return nullptr;
}

} // namespace

void BWindow::RouteMouse(BMessage* message)
{
    BPoint where;
    if (message->FindPoint("where", &where) != B_OK || fTopView == nullptr)
        return;
    if (message->what == B_MOUSE_MOVED) {
        RouteMouseMoved(message, where);
        return;
    }
    int32 buttons = message->GetInt32("buttons", 0);
    BView* target = fMouseView != nullptr ? fMouseView : kit::ViewAccess::FindViewAt(fTopView, where);
    if (message->what == B_MOUSE_UP) {
        if (buttons == 0)
            fMouseView = nullptr;
        if (target != nullptr)
            target->MouseUp(target->ConvertFromWindow(where));
        return;
    }
    if (!message->HasField("clicks")) {
        int64 when = system_time();
        message->FindInt64("when", &when);
        bool near = std::fabs(where.x - fLastClickWhere.x) <= kMultiClickDistance
            && std::fabs(where.y - fLastClickWhere.y) <= kMultiClickDistance;
        bool again = fClickCount > 0 && buttons == fLastClickButtons && near
            && when - fLastClickWhen <= kMultiClickInterval;
        fClickCount = again ? fClickCount + 1 : 1;
        fLastClickWhere = where;
        fLastClickWhen = when;
        fLastClickButtons = buttons;
        message->AddInt32("clicks", fClickCount);
    }
    // The view a button went down in keeps the pointer until every button is up.
    fMouseView = target;
    if (target != nullptr)
        target->MouseDown(target->ConvertFromWindow(where));
}

void BWindow::RouteMouseMoved(BMessage*, BPoint where)
{
    if (fMouseView != nullptr) {
        BPoint local = fMouseView->ConvertFromWindow(where);
        uint32 transit = fMouseView->Bounds().Contains(local) ? B_INSIDE_VIEW : B_OUTSIDE_VIEW;
        fMouseView->MouseMoved(local, transit, nullptr);
        return;
    }
    BView* under = kit::ViewAccess::FindViewAt(fTopView, where);
    if (under != fHoverView) {
        BView* left = fHoverView;
        fHoverView = under;
        if (left != nullptr)
            left->MouseMoved(left->ConvertFromWindow(where), B_EXITED_VIEW, nullptr);
        // The exited view may have taken the entered one away with it.
        if (under != nullptr && fHoverView == under)
            under->MouseMoved(under->ConvertFromWindow(where), B_ENTERED_VIEW, nullptr);
        return;
    }
    if (under != nullptr)
        under->MouseMoved(under->ConvertFromWindow(where), B_INSIDE_VIEW, nullptr);
}

void BWindow::RouteWheel(BMessage* message)
{
    BPoint where;
    if (message->FindPoint("where", &where) != B_OK || fTopView == nullptr)
        return;
    if (BView* under = kit::ViewAccess::FindViewAt(fTopView, where))
        under->MessageReceived(message);
}

void BWindow::RouteKey(BMessage* message)
{
    const char* bytes = message->FindString("bytes");
    if (bytes == nullptr || *bytes == '\0')
        return;
    if (HandleShortcut(message) || HandleNavigation(message) || HandleDefaultButton(message))
        return;
    BView* target = fFocus != nullptr ? fFocus : FirstFocusable(fTopView);
    if (target != nullptr)
        target->KeyDown(bytes, int32(strlen(bytes)));
}

// A paste goes to the view that asked for it, if it is still here and still has the focus; text that comes
// after the person moved on is dropped rather than typed somewhere unexpected.
void BWindow::RoutePaste(BMessage* message)
{
    BView* requester = fPasteRequester;
    fPasteRequester = nullptr;
    if (requester != nullptr && requester == fFocus)
        requester->MessageReceived(message);
}
