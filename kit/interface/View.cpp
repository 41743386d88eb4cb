/*
 * Keeps a tree of views inside one window and carries geometry, repaint requests, input and
 * painting through it. A child's frame lies in its parent's scrolled coordinates, and the
 * conversions follow the parent chain to reach the window. Changes of frame, scroll or font only
 * mark areas through WindowAccess; pixels come later, when DrawTree walks down the tree and lends
 * a draw target for the length of a Draw call. Attaching and detaching run through the whole
 * subtree too. Scroll offsets are doubles while points are floats, so the place on screen is
 * worked out apart from the float bounds.
 */
#include <View.h>

#include <AppDefs.h>
#include <Message.h>
#include <ScrollBar.h>
#include <Window.h>

#include "ViewAccess.h"
#include "Wheel.h"
#include "WindowAccess.h"
#include "WindowBackend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// How far an edge moves when the parent grows by `delta`, from its nibble of the resizing mode.
float EdgeShift(uint32 nibble, float delta, uint32 followsFar)
{
    if (nibble == followsFar)
        return delta;
    if (nibble == 5)
        return delta / 2;
    return 0;
}

kit::FontMetrics FontOf(const BWindow* window, float size)
{
    // A view can be measured before it is attached. It then gets default metrics, so a size taken
    // that early may differ from one taken later in the window.
    if (window != nullptr && kit::WindowAccess::Backend(window) != nullptr)
        return kit::WindowAccess::Backend(window)->Font(size);
    return kit::FontMetrics();
}

} // namespace

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BHandler(name)
    , fFrame(frame)
    , fResizingMode(resizingMode)
    , fFlags(flags)
{
}

BView::~BView()
{
    if (fWindow != nullptr)
        DetachFromWindow();
    if (fParent != nullptr) {
        auto& siblings = fParent->fChildren;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        fParent = nullptr;
    }
    // Unlinking the child first keeps its destructor from erasing itself out of fChildren while
    // this loop walks the list.
    for (BView* child : fChildren) {
        child->fParent = nullptr;
        delete child;
    }
    fChildren.clear();
    for (BScrollBar* bar : { fHorizontalBar, fVerticalBar }) {
        // A bar that has since been given another target keeps it.
        if (bar != nullptr && bar->Target() == this)
            bar->SetTarget(nullptr);
    }
}

void BView::AddChild(BView* child, BView* before)
{
    if (child == nullptr || child->fParent != nullptr)
        return;
    // A null `before`, or one that is not a child here, is not found, so the new child goes last
    // and is painted over its siblings.
    auto at = std::find(fChildren.begin(), fChildren.end(), before);
    fChildren.insert(at, child);
    child->fParent = this;
    if (fWindow != nullptr)
        child->AttachTo(fWindow);
    child->Invalidate();
}

bool BView::RemoveChild(BView* child)
{
    auto at = std::find(fChildren.begin(), fChildren.end(), child);
    if (child == nullptr || at == fChildren.end())
        return false;
    // Needs the window and the parent chain, so it comes before both are cut. Afterwards the
    // caller owns the child, since the destructor deletes only what is still in fChildren.
    child->Invalidate();
    if (child->fWindow != nullptr)
        child->DetachFromWindow();
    fChildren.erase(at);
    child->fParent = nullptr;
    return true;
}

BView* BView::ChildAt(int32 index) const
{
    if (index < 0 || index >= CountChildren())
        return nullptr;
    return fChildren[size_t(index)];
}

void BView::MoveTo(BPoint leftTop)
{
    if (leftTop == fFrame.LeftTop())
        return;
    // Marks the old place, as the second call marks the new one; without it the view's image would
    // stay behind where it was.
    Invalidate();
    fFrame.OffsetTo(leftTop);
    Invalidate();
    FrameMoved(leftTop);
}

void BView::MoveBy(float dx, float dy)
{
    MoveTo(fFrame.LeftTop() + BPoint(dx, dy));
}

void BView::ResizeTo(float width, float height)
{
    float dx = width - fFrame.Width();
    float dy = height - fFrame.Height();
    if (dx == 0 && dy == 0)
        return;
    Invalidate();
    fFrame.right = fFrame.left + width;
    fFrame.bottom = fFrame.top + height;
    for (BView* child : fChildren)
        child->ParentResized(dx, dy);
    Invalidate();
    // The hook comes last, so an override finds the new frame set and the children already laid
    // out.
    FrameResized(width, height);
}

void BView::ResizeBy(float dx, float dy)
{
    ResizeTo(fFrame.Width() + dx, fFrame.Height() + dy);
}

void BView::GetPreferredSize(float* width, float* height)
{
    if (width != nullptr)
        *width = fFrame.Width();
    if (height != nullptr)
        *height = fFrame.Height();
}

void BView::ResizeToPreferred()
{
    float width = 0;
    float height = 0;
    GetPreferredSize(&width, &height);
    ResizeTo(width, height);
}

void BView::ParentResized(float dx, float dy)
{
    uint32 mode = fResizingMode;
    BRect frame = fFrame;
    // Each edge moves by itself, so the nibbles decide between moving and stretching. Take a child
    // from 10 to 50 in a parent growing by 20: if both side edges follow the far side it moves to
    // 30 to 70, if only the right one does it widens to 10 to 70, and if both are 5 it is shifted
    // by half, to 20 to 60.
    frame.left += EdgeShift((mode >> 12) & 0xF, dx, 3);
    frame.top += EdgeShift((mode >> 8) & 0xF, dy, 4);
    frame.right += EdgeShift((mode >> 4) & 0xF, dx, 3);
    frame.bottom += EdgeShift(mode & 0xF, dy, 4);
    MoveTo(frame.LeftTop());
    ResizeTo(frame.Width(), frame.Height());
}

void BView::ScrollTo(BPoint where)
{
    ScrollToExactly(where.x, where.y);
}

void BView::ScrollToExactly(double left, double top)
{
    // A repeat of the present offset ends here, with no repaint and no call to the bars.
    if (left == fScrollX && top == fScrollY)
        return;
    fScrollX = left;
    fScrollY = top;
    Invalidate();
    if (fHorizontalBar != nullptr)
        kit::ViewAccess::TargetScrolled(fHorizontalBar, left);
    if (fVerticalBar != nullptr)
        kit::ViewAccess::TargetScrolled(fVerticalBar, top);
}

void BView::ScrollBy(float dx, float dy)
{
    ScrollTo(BPoint(float(fScrollX + dx), float(fScrollY + dy)));
}

void BView::ScrollAlong(orientation direction, double value)
{
    BPoint where = Bounds().LeftTop();
    (direction == B_VERTICAL ? where.y : where.x) = float(value);
    ScrollTo(where);
}

BScrollBar* BView::ScrollBar(orientation direction) const
{
    return direction == B_VERTICAL ? fVerticalBar : fHorizontalBar;
}

void BView::SetScrollBar(BScrollBar* bar, orientation direction)
{
    (direction == B_VERTICAL ? fVerticalBar : fHorizontalBar) = bar;
}

BPoint BView::ConvertToParent(BPoint point) const
{
    // Summed in double and rounded once at the end. With the frame's left at 20 and a scroll of
    // 100, local x 105 becomes 25 in the parent.
    return BPoint(
        float(double(point.x) - fScrollX + fFrame.left), float(double(point.y) - fScrollY + fFrame.top));
}

BPoint BView::ConvertFromParent(BPoint point) const
{
    return BPoint(
        float(double(point.x) - fFrame.left + fScrollX), float(double(point.y) - fFrame.top + fScrollY));
}

BRect BView::ConvertToParent(BRect rect) const
{
    return BRect(ConvertToParent(rect.LeftTop()), ConvertToParent(rect.RightBottom()));
}

BRect BView::ConvertFromParent(BRect rect) const
{
    return BRect(ConvertFromParent(rect.LeftTop()), ConvertFromParent(rect.RightBottom()));
}

// A view without a parent is a window's top view, whose frame is in window coordinates.
BPoint BView::ConvertToWindow(BPoint point) const
{
    BPoint inParent = ConvertToParent(point);
    return fParent != nullptr ? fParent->ConvertToWindow(inParent) : inParent;
}

BPoint BView::ConvertFromWindow(BPoint point) const
{
    BPoint inParent = fParent != nullptr ? fParent->ConvertFromWindow(point) : point;
    return ConvertFromParent(inParent);
}

BRect BView::ConvertToWindow(BRect rect) const
{
    return BRect(ConvertToWindow(rect.LeftTop()), ConvertToWindow(rect.RightBottom()));
}

BRect BView::ConvertFromWindow(BRect rect) const
{
    return BRect(ConvertFromWindow(rect.LeftTop()), ConvertFromWindow(rect.RightBottom()));
}

// The frame's left-top, which is where the bounds' left-top shows, placed by each parent's exact offset.
BPoint BView::VisibleOriginInWindow() const
{
    if (fParent == nullptr)
        return fFrame.LeftTop();
    BPoint parent = fParent->VisibleOriginInWindow();
    // This view's own scroll plays no part, only the parent's. The large numbers cancel in double
    // before anything is rounded: a frame top of 16777220 under a parent scrolled to 16777217
    // gives 3, though a float cannot hold that scroll offset.
    return BPoint(float(parent.x + (double(fFrame.left) - fParent->fScrollX)),
        float(parent.y + (double(fFrame.top) - fParent->fScrollY)));
}

// Clipped by every parent in turn.
BRect BView::VisibleInWindow() const
{
    BPoint origin = VisibleOriginInWindow();
    BRect visible(origin, origin + BPoint(fFrame.Width(), fFrame.Height()));
    return fParent != nullptr ? visible & fParent->VisibleInWindow() : visible;
}

BRect BView::ClipToWindow(BRect rect) const
{
    BPoint origin = VisibleOriginInWindow();
    // The scroll is taken off each edge in double before the window origin is added, so a
    // rectangle far down a long document still lands on the right rows.
    BRect inWindow(float(origin.x + (double(rect.left) - fScrollX)),
        float(origin.y + (double(rect.top) - fScrollY)), float(origin.x + (double(rect.right) - fScrollX)),
        float(origin.y + (double(rect.bottom) - fScrollY)));
    return inWindow & VisibleInWindow();
}

void BView::InvalidateVisible(BRect rect)
{
    if (fWindow == nullptr || !rect.IsValid())
        return;
    // Here the rectangle is counted from the visible left-top corner, not in scrolled coordinates
    // as Invalidate takes it, so no scroll offset is subtracted.
    BRect area = rect.OffsetByCopy(VisibleOriginInWindow()) & VisibleInWindow();
    if (area.IsValid())
        kit::WindowAccess::InvalidateRect(fWindow, area);
}

BPoint BView::VisiblePoint(BPoint where) const
{
    // Floats above 16777216 step by 2. With the view at the window's top and scrolled to 20000000,
    // a press at y 5 converts to 20000004, and subtracting the scroll would give 4. The mouse
    // message still holds the exact 5. It is used only if it converts to the very point passed in,
    // so a point from elsewhere falls through to the subtraction.
    BMessage* message = fWindow != nullptr ? fWindow->CurrentMessage() : nullptr;
    BPoint inWindow;
    if (message != nullptr
        && (message->what == B_MOUSE_DOWN || message->what == B_MOUSE_UP || message->what == B_MOUSE_MOVED)
        && message->FindPoint("where", &inWindow) == B_OK && ConvertFromWindow(inWindow) == where)
        return inWindow - VisibleOriginInWindow();
    return BPoint(float(double(where.x) - fScrollX), float(double(where.y) - fScrollY));
}

void BView::Invalidate(BRect rect)
{
    if (fWindow == nullptr || !rect.IsValid())
        return;
    BRect area = ClipToWindow(rect);
    if (area.IsValid())
        kit::WindowAccess::InvalidateRect(fWindow, area);
}

// The whole visible part, exactly: the float bounds of a view scrolled far lose rows at its edges.
void BView::Invalidate()
{
    if (fWindow == nullptr)
        return;
    BRect area = VisibleInWindow();
    if (area.IsValid())
        kit::WindowAccess::InvalidateRect(fWindow, area);
}

// The new focus is set before the old one hears of its loss, so that an override of the old one's
// MakeFocus(false) finds the focus already gone and clears nothing.
void BView::MakeFocus(bool focus)
{
    if (fWindow == nullptr)
        return;
    BView* old = fWindow->CurrentFocus();
    if (focus && old != this) {
        kit::WindowAccess::SetFocus(fWindow, this);
        if (old != nullptr)
            old->MakeFocus(false);
        Invalidate();
    } else if (!focus && old == this) {
        kit::WindowAccess::SetFocus(fWindow, nullptr);
        Invalidate();
    } else if (!focus) {
        // The view that lost the focus to another arrives here: the window already points to the
        // new one, so only the repaint is left.
        Invalidate();
    }
}

bool BView::IsFocus() const
{
    return fWindow != nullptr && fWindow->CurrentFocus() == this;
}

void BView::SetMouseEventMask(uint32, uint32)
{
}

void BView::GetMouse(BPoint* location, uint32* buttons, bool) const
{
    BPoint inWindow;
    uint32 held = 0;
    bool known = fWindow != nullptr && kit::WindowAccess::Backend(fWindow) != nullptr
        && kit::WindowAccess::Backend(fWindow)->GetPointer(&inWindow, &held);
    // Either pointer may be null. When the backend cannot tell, the answers are the origin and no
    // buttons.
    if (location != nullptr)
        *location = known ? ConvertFromWindow(inWindow) : B_ORIGIN;
    if (buttons != nullptr)
        *buttons = known ? held : 0;
}

void BView::AttachedToWindow()
{
}

void BView::DetachedFromWindow()
{
}

void BView::Draw(BRect)
{
}

void BView::MouseDown(BPoint)
{
}

void BView::MouseUp(BPoint)
{
}

void BView::MouseMoved(BPoint, uint32, const BMessage*)
{
}

void BView::KeyDown(const char*, int32)
{
}

void BView::FrameMoved(BPoint)
{
}

void BView::FrameResized(float, float)
{
}

// The wheel scrolls the view's bars, each along its own axis.
void BView::MessageReceived(BMessage* message)
{
    if (message->what == B_MOUSE_WHEEL_CHANGED) {
        BPoint steps = kit::WheelSteps(*message);
        // One scrolled axis is enough to use up the message; movement along the other is then
        // dropped, not passed to the parent. With no matching bar the message climbs to the
        // parent, whose bars may take it.
        bool handled = false;
        if (steps.x != 0 && fHorizontalBar != nullptr) {
            kit::ViewAccess::ScrollBySteps(fHorizontalBar, steps.x);
            handled = true;
        }
        if (steps.y != 0 && fVerticalBar != nullptr) {
            kit::ViewAccess::ScrollBySteps(fVerticalBar, steps.y);
            handled = true;
        }
        if (handled)
            return;
    }
    if (fParent != nullptr)
        fParent->MessageReceived(message);
    else
        BHandler::MessageReceived(message);
}

void BView::FillRect(BRect rect)
{
    FillRect(rect, fHighColor);
}

void BView::FillRect(BRect rect, rgb_color color)
{
    // The target is set only while DrawTree runs Draw, so drawing calls made at other times do
    // nothing.
    if (fTarget != nullptr && rect.IsValid())
        fTarget->FillRect(ConvertToWindow(rect), color);
}

void BView::StrokeRect(BRect rect)
{
    if (!rect.IsValid())
        return;
    // Each side is a filled rectangle with two coinciding edges, which still counts as valid.
    FillRect(BRect(rect.left, rect.top, rect.right, rect.top));
    FillRect(BRect(rect.left, rect.bottom, rect.right, rect.bottom));
    FillRect(BRect(rect.left, rect.top, rect.left, rect.bottom));
    FillRect(BRect(rect.right, rect.top, rect.right, rect.bottom));
}

void BView::StrokeLine(BPoint start, BPoint end)
{
    if (fTarget != nullptr)
        fTarget->StrokeLine(ConvertToWindow(start), ConvertToWindow(end), fHighColor);
}

void BView::FillTriangle(BPoint a, BPoint b, BPoint c)
{
    if (fTarget != nullptr)
        fTarget->FillTriangle(ConvertToWindow(a), ConvertToWindow(b), ConvertToWindow(c), fHighColor);
}

void BView::DrawString(const char* text, int32 length, BPoint where)
{
    if (fTarget != nullptr && text != nullptr && length > 0)
        fTarget->DrawText(text, length, ConvertToWindow(where), fHighColor);
}

void BView::DrawString(const char* text, BPoint where)
{
    DrawString(text, text != nullptr ? int32(strlen(text)) : 0, where);
}

float BView::StringWidth(const char* text, int32 length) const
{
    if (text == nullptr || length <= 0)
        return 0;
    // `length` is in bytes, but the width counts UTF-8 characters, each given the same advance.
    return float(kit::utf8::CountChars(std::string_view(text, size_t(length)))) * CharWidth();
}

float BView::StringWidth(const char* text) const
{
    return StringWidth(text, text != nullptr ? int32(strlen(text)) : 0);
}

void BView::SetFontSize(float size)
{
    if (size <= 0 || size == fFontSize)
        return;
    fFontSize = size;
    Invalidate();
}

void BView::GetFontHeight(font_height* height) const
{
    kit::FontMetrics font = FontOf(fWindow, fFontSize);
    *height = font_height { font.ascent, font.descent, font.leading };
}

float BView::LineHeight() const
{
    kit::FontMetrics font = FontOf(fWindow, fFontSize);
    // Rounded up to whole units: 11.2 + 2.9 + 0.5 makes 15.
    return std::ceil(font.ascent + font.descent + font.leading);
}

float BView::CharWidth() const
{
    return FontOf(fWindow, fFontSize).advance;
}

void BView::AttachTo(BWindow* window)
{
    fWindow = window;
    SetLooper(window);
    // The window is already set, so the hook can use it; a parent's hook runs before those of its
    // children.
    AttachedToWindow();
    for (BView* child : fChildren)
        child->AttachTo(window);
}

void BView::DetachFromWindow()
{
    // Children leave first. The view's own hook then still has its window, and ViewDetached drops
    // the window's pointers to the view before fWindow is cleared.
    for (BView* child : fChildren)
        child->DetachFromWindow();
    DetachedFromWindow();
    if (fWindow != nullptr)
        kit::WindowAccess::ViewDetached(fWindow, this);
    fWindow = nullptr;
    SetLooper(nullptr);
}

BView* BView::FindViewAt(BPoint pointInParent)
{
    if (!fFrame.Contains(pointInParent))
        return nullptr;
    BPoint local = ConvertFromParent(pointInParent);
    // Last child first, the reverse of painting order, so the view on top gets the hit. A child's
    // part outside this frame is never reached.
    for (auto child = fChildren.rbegin(); child != fChildren.rend(); ++child) {
        if (BView* hit = (*child)->FindViewAt(local))
            return hit;
    }
    return this;
}

// The parent paints first and its children over it, each clipped to its own visible part.
void BView::DrawTree(kit::DrawTarget* target, BRect updateInWindow)
{
    BRect area = VisibleInWindow() & updateInWindow;
    if (!area.IsValid())
        return;
    // Children set their own clip later, so all of this view's drawing must be done before the
    // loop below. The background is filled even for a view without B_WILL_DRAW.
    target->SetClip(area);
    target->FillRect(area, fViewColor);
    if ((fFlags & B_WILL_DRAW) != 0) {
        target->SetFontSize(fFontSize);
        fTarget = target;
        fDrawingArea = area;
        Draw(ConvertFromWindow(area));
        fTarget = nullptr;
        fDrawingArea = BRect();
    }
    for (BView* child : fChildren)
        child->DrawTree(target, area);
}
