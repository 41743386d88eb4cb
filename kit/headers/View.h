#pragma once

// BView: a rectangle of a window that draws itself and takes input.
//
// The frame is in the parent's coordinates; the bounds are in the view's own and move when it scrolls
// (Bounds().LeftTop() is the scroll offset). A parent owns its children: AddChild takes ownership and
// destroying a view destroys its children.
//
// The scroll offset is kept exactly, in doubles, and only handed out as floats: a view scrolled far down a
// long text (a hundred million lines are billions of units) is placed, clipped and drawn to the unit, where
// a float is off by a hundred. Conversions between the view's and the window's coordinates are made with
// the exact offset; what is lost is only what a float coordinate of the view's own cannot hold, and views
// that place content that far (BTextView) work relative to the bounds' left-top instead (see "Exact
// positions" below).
//
// Threads: once attached to a window, a view belongs to that window's thread; call it from elsewhere only
// with the window locked. Before it is attached, any one thread may build it.
//
// Drawing calls (SetHighColor ... DrawString) are valid only inside Draw, which the window calls when the
// invalidated region meets the view; they draw into the window's back buffer, clipped to the view.

#include <Handler.h>
#include <InterfaceDefs.h>
#include <Rect.h>
#include <TextSnapshot.h>

#include <string>
#include <vector>

class BMessage;
class BScrollBar;
class BWindow;

namespace kit {
class DrawTarget;
struct ViewAccess;
}

class BView : public BHandler {
public:
    BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
    ~BView() override;

    // Appends the child, or inserts it before `before`; the view takes ownership.
    void AddChild(BView* child, BView* before = nullptr);
    // Detaches the child without deleting it; ownership passes back to the caller.
    bool RemoveChild(BView* child);
    int32 CountChildren() const { return int32(fChildren.size()); }
    BView* ChildAt(int32 index) const;
    BView* Parent() const { return fParent; }
    BWindow* Window() const { return fWindow; }

    BRect Frame() const { return fFrame; }
    BRect Bounds() const
    {
        return BRect(float(fScrollX), float(fScrollY), float(fScrollX + fFrame.Width()),
            float(fScrollY + fFrame.Height()));
    }
    uint32 ResizingMode() const { return fResizingMode; }
    void SetResizingMode(uint32 mode) { fResizingMode = mode; }
    uint32 Flags() const { return fFlags; }
    void SetFlags(uint32 flags) { fFlags = flags; }

    void MoveTo(BPoint leftTop);
    void MoveBy(float dx, float dy);
    void ResizeTo(float width, float height);
    void ResizeBy(float dx, float dy);
    // The size the view would like, from its font and contents (as BRect measures: pixels - 1); the base
    // keeps its frame's size.
    virtual void GetPreferredSize(float* width, float* height);
    void ResizeToPreferred();

    // Scrolls the bounds so their left-top is `where`, and keeps the scroll bars that target this view in
    // step.
    virtual void ScrollTo(BPoint where);
    void ScrollBy(float dx, float dy);
    BScrollBar* ScrollBar(orientation direction) const;

    BPoint ConvertToParent(BPoint point) const;
    BPoint ConvertFromParent(BPoint point) const;
    BRect ConvertToParent(BRect rect) const;
    BRect ConvertFromParent(BRect rect) const;
    BPoint ConvertToWindow(BPoint point) const;
    BPoint ConvertFromWindow(BPoint point) const;
    BRect ConvertToWindow(BRect rect) const;
    BRect ConvertFromWindow(BRect rect) const;

    // Marks part of the view (own coordinates) to be drawn again when the window's queue has drained.
    void Invalidate(BRect rect);
    void Invalidate();

    // Gives the view the keyboard (or takes it away); both views are drawn again. Views that show the focus
    // override it and call the base.
    virtual void MakeFocus(bool focus = true);
    bool IsFocus() const;
    // Views that take the keyboard when no view has the focus yet.
    virtual bool AcceptsFocus() const { return (fFlags & B_NAVIGABLE) != 0; }
    // While the button is held, mouse events keep coming to this view wherever the pointer goes. The window
    // does this for the view a button went down in; the call is kept for views that ask for it.
    void SetMouseEventMask(uint32 mask, uint32 options = 0);
    // Where the pointer is now, in the view's coordinates, and the buttons held; (0, 0) and none when the
    // display cannot tell. The queue is not looked at: the display is asked.
    void GetMouse(BPoint* location, uint32* buttons, bool checkMessageQueue = true) const;
    // The text a view offers as its selection (PRIMARY); the base has none.
    virtual std::string SelectedText() const { return std::string(); }
    // The same as a stretch of a snapshot, which other programs paste from without a copy being made; the
    // base offers SelectedText's.
    virtual kit::TextRange SelectedRange() const { return kit::TextRange::Of(SelectedText()); }

    // Hooks, run on the window's thread with the window locked. The window's current message
    // (Window()->CurrentMessage()) carries "buttons", "modifiers", "clicks" and "when".
    virtual void AttachedToWindow();
    virtual void DetachedFromWindow();
    virtual void Draw(BRect updateRect);
    virtual void MouseDown(BPoint where);
    virtual void MouseUp(BPoint where);
    virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
    virtual void KeyDown(const char* bytes, int32 numBytes);
    virtual void FrameMoved(BPoint newPosition);
    virtual void FrameResized(float newWidth, float newHeight);
    // B_MOUSE_WHEEL_CHANGED and others arrive here; the base scrolls the view's bars by the wheel and
    // hands the rest to the parent.
    void MessageReceived(BMessage* message) override;

    // Drawing, inside Draw only. Coordinates are the view's own.
    void SetHighColor(rgb_color color) { fHighColor = color; }
    void SetLowColor(rgb_color color) { fLowColor = color; }
    void SetViewColor(rgb_color color) { fViewColor = color; }
    rgb_color HighColor() const { return fHighColor; }
    rgb_color LowColor() const { return fLowColor; }
    rgb_color ViewColor() const { return fViewColor; }
    void FillRect(BRect rect);
    void FillRect(BRect rect, rgb_color color);
    void StrokeRect(BRect rect);
    void StrokeLine(BPoint start, BPoint end);
    void FillTriangle(BPoint a, BPoint b, BPoint c);
    // Draws `length` bytes of UTF-8 in the fixed-width font, one cell per character, with its baseline at
    // `where`.
    void DrawString(const char* text, int32 length, BPoint where);
    void DrawString(const char* text, BPoint where);

    // The size of the view's font in points, kit::kDefaultFontSize until set; the view is drawn again.
    virtual void SetFontSize(float size);
    float FontSize() const { return fFontSize; }
    // The fixed-width font in the view's size, valid once the view is attached to a window (before that, a
    // default). A width is the number of characters times the advance.
    float StringWidth(const char* text, int32 length) const;
    float StringWidth(const char* text) const;
    void GetFontHeight(font_height* height) const;
    float LineHeight() const; // ascent + descent + leading, rounded up to whole units
    float CharWidth() const; // the advance of one character

protected:
    // Exact positions, for views whose content outgrows a float's precision in their own coordinates. They
    // place what they show relative to the bounds' left-top (the visible part's own coordinates, 0 at its
    // left and top edges), which is exact and small however far the view has scrolled.
    double ScrollLeft() const { return fScrollX; }
    double ScrollTop() const { return fScrollY; }
    // Moves the bounds' left-top to (left, top) exactly: what ScrollTo does with a float point.
    void ScrollToExactly(double left, double top);
    // Where the bounds' left-top lies in the window.
    BPoint VisibleOriginInWindow() const;
    // The part of the view that can be seen, in window coordinates: empty when none can.
    BRect VisibleInWindow() const;
    // Marks a rectangle given relative to the bounds' left-top to be drawn again.
    void InvalidateVisible(BRect rect);
    // A point a hook was given, relative to the bounds' left-top: exact when it came from the window's
    // current mouse message, whose "where" is in window coordinates.
    BPoint VisiblePoint(BPoint where) const;
    // The target Draw paints into, and the area being drawn in window coordinates, for views that place
    // what they draw in window coordinates themselves. Null and invalid outside Draw.
    kit::DrawTarget* DrawingTarget() const { return fTarget; }
    BRect DrawingArea() const { return fDrawingArea; }

private:
    friend struct kit::ViewAccess;
    // The kit's own, for the window and the scroll bars (kit/private/ViewAccess.h).
    void AttachTo(BWindow* window);
    void DetachFromWindow();
    void ParentResized(float dx, float dy);
    void SetScrollBar(BScrollBar* bar, orientation direction);
    // A scroll bar of the view moved to `value` (exact) along its orientation; the base scrolls there by
    // ScrollTo, views that keep exact positions take the value as it is.
    virtual void ScrollAlong(orientation direction, double value);
    // Does the work the view put off while the window handled a run of messages (BWindow::DeferViewChanges).
    virtual void SettleDeferredChanges() { }
    BView* FindViewAt(BPoint pointInParent);
    void DrawTree(kit::DrawTarget* target, BRect updateInWindow);

    BRect ClipToWindow(BRect rect) const;

    BRect fFrame;
    double fScrollX = 0;
    double fScrollY = 0;
    uint32 fResizingMode;
    uint32 fFlags;
    BView* fParent = nullptr;
    BWindow* fWindow = nullptr;
    std::vector<BView*> fChildren;
    BScrollBar* fVerticalBar = nullptr;
    BScrollBar* fHorizontalBar = nullptr;
    kit::DrawTarget* fTarget = nullptr; // set only while drawing
    BRect fDrawingArea; // the same
    rgb_color fHighColor = make_color(0, 0, 0);
    rgb_color fLowColor = make_color(255, 255, 255);
    rgb_color fViewColor = make_color(255, 255, 255);
    float fFontSize = kit::kDefaultFontSize;
};
