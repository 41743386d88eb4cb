#pragma once

// The kit's own ways into views and scroll bars, which their public headers keep private: what the window,
// the views and the bars say to each other, and what the kit's tests look at. Applications see none of it.
//
// Threads: as the view's, the window's thread or any holding its lock.

#include <ScrollBar.h>
#include <View.h>

namespace kit {

struct ViewAccess {
    static void AttachTo(BView* view, BWindow* window) { view->AttachTo(window); }
    static void DetachFromWindow(BView* view) { view->DetachFromWindow(); }
    static void ParentResized(BView* view, float dx, float dy) { view->ParentResized(dx, dy); }
    static void SetScrollBar(BView* view, BScrollBar* bar, orientation direction)
    {
        view->SetScrollBar(bar, direction);
    }
    static void ScrollAlong(BView* view, orientation direction, double value)
    {
        view->ScrollAlong(direction, value);
    }
    static void SettleDeferredChanges(BView* view) { view->SettleDeferredChanges(); }
    static BView* FindViewAt(BView* view, BPoint pointInParent) { return view->FindViewAt(pointInParent); }
    static void DrawTree(BView* view, DrawTarget* target, BRect updateInWindow)
    {
        view->DrawTree(target, updateInWindow);
    }

    static void TargetScrolled(BScrollBar* bar, double value) { bar->TargetScrolled(value); }
    static void TargetChanged(BScrollBar* bar, double max, float proportion, float smallStep, float largeStep)
    {
        bar->TargetChanged(max, proportion, smallStep, largeStep);
    }
    static void ScrollBySteps(BScrollBar* bar, float steps) { bar->ScrollBySteps(steps); }
};

} // namespace kit
