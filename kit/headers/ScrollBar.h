#pragma once

// BScrollBar: a bar that scrolls its target view.
//
// Its value is the target's scroll offset along the bar's orientation, kept between the range's minimum and
// maximum. Setting it (from code, the arrows, the trough or the thumb) scrolls the target; when the target
// scrolls by other means it tells the bar, which follows without scrolling the target again.
//
// The value and the range are kept exactly and handed out as floats: far down a long text, where a float
// is off by a hundred units, an arrow still steps by one line and the thumb at the end is the exact end.
//
// The thumb's length shows the proportion (visible part / whole, 0 to 1) with a minimum size, so that it can
// always be grabbed; the arrows step by the small step and the trough pages by the large one.
//
// An arrow (or the trough) held down keeps stepping. The bar has no timer of its own: while held it keeps
// itself invalid, and each frame the window paints (at most about 60 a second) steps once the repeat delay
// has passed.
//
// Threads: as BView; once attached, only the window's thread, with the window locked.

#include <View.h>

#include <vector>

namespace kit {

struct ViewAccess;

// A mark in a scroll bar's trough: its row, counted from the trough's start, and how strongly it shows, from
// a light tick (near 0) to the mark's full colour (1).
struct ScrollBarMark {
    int32 row;
    float strength;
};

// Marks along a scroll bar's trough, as editors and browsers mark where a search found something.
class ScrollBarMarker {
public:
    virtual ~ScrollBarMarker() = default;
    // Which of the trough's `rows` rows carry a mark, in order, and how strong; each row stands for an equal
    // share of the target's whole extent, the first for its start. Asked while the bar is drawn, on its
    // window's thread: answer at once from what is at hand.
    virtual void MarkRows(int32 rows, std::vector<ScrollBarMark>* marks) = 0;
};

} // namespace kit

class BScrollBar : public BView {
public:
    // Vertical bars follow their parent's top, bottom and right; horizontal ones its left, right and bottom.
    BScrollBar(BRect frame, const char* name, BView* target, float min, float max, orientation direction);
    ~BScrollBar() override;

    void SetValue(float value);
    float Value() const { return float(fValue); }
    void SetRange(float min, float max);
    void GetRange(float* min, float* max) const;
    void SetProportion(float proportion);
    float Proportion() const { return fProportion; }
    void SetSteps(float smallStep, float largeStep);
    void GetSteps(float* smallStep, float* largeStep) const;
    orientation Orientation() const { return fOrientation; }

    void SetTarget(BView* target);
    BView* Target() const { return fTarget; }

    // Draws the marks `marker` gives along the trough from now on (null: none); it must outlive the bar or
    // be taken away first. Call Invalidate when the marks change. The thumb is drawn over them: however many
    // there are, it shows whole.
    void SetMarker(kit::ScrollBarMarker* marker);

    // Called after the value changed by the bar's own doing; scrolls the target.
    virtual void ValueChanged(float newValue);

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MessageReceived(BMessage* message) override;

private:
    friend struct kit::ViewAccess;
    // The kit's own (kit/private/ViewAccess.h): the target scrolled to `value`, which the bar shows without
    // scrolling the target back; the target's extent or visible size changed, which sets the range (from 0),
    // proportion and steps at once, painting the bar only if its thumb moved; the wheel turned over the bar
    // or its target, by `steps` small steps.
    void TargetScrolled(double value);
    void TargetChanged(double max, float proportion, float smallStep, float largeStep);
    void ScrollBySteps(float steps);

    enum class Press { None, DecrementArrow, IncrementArrow, TroughBefore, TroughAfter, Thumb };

    double Clamped(double value) const;
    void MoveTo(double value);
    float Along(BPoint point) const;
    void Repeat();
    void StepBy(double delta);
    void StepForPress();
    void InvalidateIfShown();
    void InvalidateIfMoved();
    void DrawMarks(BRect trough);

    BView* fTarget = nullptr;
    orientation fOrientation;
    double fMin;
    double fMax;
    double fValue = 0;
    float fProportion = 0;
    float fSmallStep = 1;
    float fLargeStep = 10;
    Press fPress = Press::None;
    float fGrabOffset = 0; // where in the thumb the pointer took hold
    float fPointerAlong = 0; // the held pointer, along the bar
    bigtime_t fNextRepeat = 0;
    BRect fShownThumb; // the thumb as last invalidated, to skip repainting a bar that looks the same
    kit::ScrollBarMarker* fMarker = nullptr;
    std::vector<kit::ScrollBarMark> fMarks; // kept to draw without asking memory
};

namespace kit {

// Where the parts of a scroll bar lie in its bounds. Pure geometry, for drawing and hit testing.
struct ScrollBarParts {
    BRect decrement; // the arrow at the left or top
    BRect increment; // the arrow at the right or bottom
    BRect trough; // between the arrows
    BRect thumb; // inside the trough; invalid when there is no room for one
};

inline constexpr float kMinThumbLength = 12;

ScrollBarParts LayoutScrollBar(
    BRect bounds, orientation direction, double min, double max, double value, float proportion);

// The value that puts the thumb's leading edge at `thumbStart` (a coordinate along the bar): exactly `max`
// with the thumb at the end of the trough.
double ScrollBarValueAt(
    const ScrollBarParts& parts, orientation direction, double min, double max, float thumbStart);

} // namespace kit
