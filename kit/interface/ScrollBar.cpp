#include <ScrollBar.h>

#include <AppDefs.h>
#include <Control.h>
#include <Look.h>
#include <Message.h>

#include "ViewAccess.h"
#include "Wheel.h"

#include <algorithm>
#include <cmath>

namespace {

// In microseconds: a held arrow or trough waits 0.3 seconds, then steps at most 20 times a second.
const bigtime_t kRepeatDelay = 300000;
const bigtime_t kRepeatInterval = 50000;

uint32 DefaultResizingMode(orientation direction)
{
    return direction == B_VERTICAL ? (B_FOLLOW_TOP_BOTTOM | B_FOLLOW_RIGHT)
                                   : (B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM);
}

} // namespace

BScrollBar::BScrollBar(
    BRect frame, const char* name, BView* target, float min, float max, orientation direction)
    : BView(frame, name, DefaultResizingMode(direction), B_WILL_DRAW)
    , fOrientation(direction)
    , fMin(min)
    , fMax(max)
{
    SetTarget(target);
}

BScrollBar::~BScrollBar()
{
    // Unhooks the bar, so that the target is not left pointing at a deleted one.
    SetTarget(nullptr);
}

void BScrollBar::SetTarget(BView* target)
{
    // The old target's link is cleared only if it still names this bar; another bar may have taken
    // its place.
    if (fTarget != nullptr && fTarget->ScrollBar(fOrientation) == this)
        kit::ViewAccess::SetScrollBar(fTarget, nullptr, fOrientation);
    fTarget = target;
    if (fTarget == nullptr)
        return;
    kit::ViewAccess::SetScrollBar(fTarget, this, fOrientation);
    // The bar takes on the target's present scroll position, the origin of its bounds, and does
    // not move the target.
    BPoint scroll = fTarget->Bounds().LeftTop();
    fValue = Clamped(fOrientation == B_VERTICAL ? scroll.y : scroll.x);
}

double BScrollBar::Clamped(double value) const
{
    // The inner max keeps a reversed range harmless: with a minimum of 0 and a maximum of -5 the
    // result is 0.
    return std::max(fMin, std::min(value, std::max(fMin, fMax)));
}

void BScrollBar::SetValue(float value)
{
    MoveTo(value);
}

void BScrollBar::MoveTo(double value)
{
    // Clamping comes after rounding so that a fractional end can be reached and not passed: with a
    // maximum of 99.5, asking for 99.5 rounds to 100 and is brought back to 99.5.
    value = Clamped(std::round(value));
    if (value == fValue)
        return;
    // Stored before ValueChanged, which compares its argument with fValue; a target that reports
    // this same position back through TargetScrolled then changes nothing.
    fValue = value;
    InvalidateIfMoved();
    ValueChanged(float(value));
}

// The exact value goes to the target, unless an override handed on a value of its own.
void BScrollBar::ValueChanged(float newValue)
{
    // A float cannot hold every large whole number: 16777217 arrives as 16777216. Comparing as
    // floats recognises the bar's own value, and the exact double is passed on.
    if (fTarget != nullptr)
        kit::ViewAccess::ScrollAlong(
            fTarget, fOrientation, newValue == float(fValue) ? fValue : double(newValue));
}

void BScrollBar::TargetScrolled(double value)
{
    // Neither rounded nor sent on, since the target is already there.
    value = Clamped(value);
    if (value == fValue)
        return;
    fValue = value;
    InvalidateIfMoved();
}

// A range that shrinks under the value moves the value, and with it the target.
void BScrollBar::SetRange(float min, float max)
{
    if (min == fMin && max == fMax)
        return;
    fMin = min;
    fMax = max;
    InvalidateIfMoved();
    double value = Clamped(fValue);
    if (value != fValue) {
        fValue = value;
        ValueChanged(float(value));
    }
}

void BScrollBar::TargetChanged(double max, float proportion, float smallStep, float largeStep)
{
    // The target sets range, proportion and steps in one go, so the thumb is compared and painted
    // once, after the value has been fitted to the new range.
    fMin = 0;
    fMax = max;
    fProportion = std::clamp(proportion, 0.0f, 1.0f);
    fSmallStep = smallStep;
    fLargeStep = largeStep;
    double value = Clamped(fValue);
    if (value != fValue) {
        fValue = value;
        ValueChanged(float(value));
    }
    InvalidateIfMoved();
}

void BScrollBar::GetRange(float* min, float* max) const
{
    if (min != nullptr)
        *min = float(fMin);
    if (max != nullptr)
        *max = float(fMax);
}

void BScrollBar::SetProportion(float proportion)
{
    proportion = std::clamp(proportion, 0.0f, 1.0f);
    if (proportion == fProportion)
        return;
    fProportion = proportion;
    InvalidateIfMoved();
}

void BScrollBar::SetSteps(float smallStep, float largeStep)
{
    fSmallStep = smallStep;
    fLargeStep = largeStep;
}

void BScrollBar::GetSteps(float* smallStep, float* largeStep) const
{
    if (smallStep != nullptr)
        *smallStep = fSmallStep;
    if (largeStep != nullptr)
        *largeStep = fLargeStep;
}

void BScrollBar::StepBy(double delta)
{
    MoveTo(fValue + delta);
}

void BScrollBar::ScrollBySteps(float steps)
{
    StepBy(steps * fSmallStep);
}

void BScrollBar::InvalidateIfShown()
{
    if (Window() != nullptr)
        Invalidate();
}

// A growing log changes the range and proportion with every line while the thumb mostly stays on the
// same pixels; only a thumb that moves needs painting.
void BScrollBar::InvalidateIfMoved()
{
    if (Window() == nullptr)
        return;
    BRect thumb = kit::LayoutScrollBar(Bounds(), fOrientation, fMin, fMax, fValue, fProportion).thumb;
    if (thumb == fShownThumb)
        return;
    fShownThumb = thumb;
    Invalidate();
}

float BScrollBar::Along(BPoint point) const
{
    return fOrientation == B_VERTICAL ? point.y : point.x;
}

void BScrollBar::MouseDown(BPoint where)
{
    kit::ScrollBarParts parts = kit::LayoutScrollBar(Bounds(), fOrientation, fMin, fMax, fValue, fProportion);
    fPointerAlong = Along(where);
    if (parts.decrement.Contains(where))
        fPress = Press::DecrementArrow;
    else if (parts.increment.Contains(where))
        fPress = Press::IncrementArrow;
    else if (parts.thumb.Contains(where)) {
        fPress = Press::Thumb;
        // Remembers where in the thumb it was taken, so that it does not jump to the pointer:
        // grabbed at 47 with its start at 40, the offset is 7, and a move to 60 asks for the value
        // at 53.
        fGrabOffset = fPointerAlong - Along(parts.thumb.LeftTop());
        InvalidateIfShown();
        return;
    } else if (parts.trough.Contains(where) && parts.thumb.IsValid())
        fPress = fPointerAlong < Along(parts.thumb.LeftTop()) ? Press::TroughBefore : Press::TroughAfter;
    else
        return;
    // A held arrow or trough must hear of the release even outside the bar, or it would go on
    // stepping.
    SetMouseEventMask(B_POINTER_EVENTS);
    // The first step comes at once; the repeats wait for the longer delay, so a short click steps
    // once.
    StepForPress();
    fNextRepeat = system_time() + kRepeatDelay;
    InvalidateIfShown();
}

void BScrollBar::MouseMoved(BPoint where, uint32, const BMessage*)
{
    if (fPress == Press::None)
        return;
    // Kept up to date for a held trough too, because StepForPress compares it with the thumb.
    fPointerAlong = Along(where);
    if (fPress != Press::Thumb)
        return;
    kit::ScrollBarParts parts = kit::LayoutScrollBar(Bounds(), fOrientation, fMin, fMax, fValue, fProportion);
    MoveTo(kit::ScrollBarValueAt(parts, fOrientation, fMin, fMax, fPointerAlong - fGrabOffset));
}

void BScrollBar::MouseUp(BPoint)
{
    if (fPress == Press::None)
        return;
    fPress = Press::None;
    InvalidateIfShown();
}

// The trough pages toward the pointer and stops once the thumb has reached it.
void BScrollBar::StepForPress()
{
    // Laid out afresh for each step, as the step before has moved the thumb.
    kit::ScrollBarParts parts = kit::LayoutScrollBar(Bounds(), fOrientation, fMin, fMax, fValue, fProportion);
    switch (fPress) {
    case Press::DecrementArrow:
        StepBy(-fSmallStep);
        break;
    case Press::IncrementArrow:
        StepBy(fSmallStep);
        break;
    case Press::TroughBefore:
        // Once the thumb has come under the pointer no more pages are taken, but the press stays
        // active, so moving further on resumes them.
        if (parts.thumb.IsValid() && fPointerAlong < Along(parts.thumb.LeftTop()))
            StepBy(-fLargeStep);
        break;
    case Press::TroughAfter:
        if (parts.thumb.IsValid() && fPointerAlong > Along(parts.thumb.RightBottom()))
            StepBy(fLargeStep);
        break;
    default:
        break;
    }
}

// Painting is the bar's clock while something is held: each frame steps once the delay has passed and
// asks for another frame.
void BScrollBar::Repeat()
{
    // A held thumb follows MouseMoved and needs no clock.
    if (fPress == Press::None || fPress == Press::Thumb)
        return;
    bigtime_t now = system_time();
    if (now >= fNextRepeat) {
        StepForPress();
        // Counted from now and not from the time that was due, so a late frame gives one step, not
        // a burst to catch up.
        fNextRepeat = now + kRepeatInterval;
    }
    // Asked for even when no step was due: without another frame nothing would call Repeat again.
    InvalidateIfShown();
}

void BScrollBar::MessageReceived(BMessage* message)
{
    if (message->what == B_MOUSE_WHEEL_CHANGED) {
        // Over the bar itself either axis of the wheel moves it.
        BPoint wheel = kit::WheelSteps(*message);
        // The bar's own axis wins when both have moved; the other counts only when that one is
        // zero.
        float steps = fOrientation == B_VERTICAL ? (wheel.y != 0 ? wheel.y : wheel.x)
                                                 : (wheel.x != 0 ? wheel.x : wheel.y);
        if (steps != 0) {
            ScrollBySteps(steps);
            return;
        }
    }
    BView::MessageReceived(message);
}

namespace {

void DrawArrow(BView* view, BRect box, orientation direction, bool towardStart, bool pressed)
{
    view->FillRect(box, pressed ? kit::look::kPressed : kit::look::kPanel);
    view->SetHighColor(kit::look::kEdge);
    view->StrokeRect(box);
    float cx = std::floor((box.left + box.right) / 2);
    float cy = std::floor((box.top + box.bottom) / 2);
    // The arrow scales with its box: a width and height of 15 give r = 3, so the tip lies 3 from
    // the centre and the base 1.5 on the other side.
    float r = std::max(1.0f, std::floor(std::min(box.Width(), box.Height()) / 4));
    view->SetHighColor(kit::look::kArrow);
    if (direction == B_VERTICAL) {
        float tip = towardStart ? cy - r : cy + r;
        float base = towardStart ? cy + r / 2 : cy - r / 2;
        view->FillTriangle(BPoint(cx, tip), BPoint(cx - r, base), BPoint(cx + r, base));
    } else {
        float tip = towardStart ? cx - r : cx + r;
        float base = towardStart ? cx + r / 2 : cx - r / 2;
        view->FillTriangle(BPoint(tip, cy), BPoint(base, cy - r), BPoint(base, cy + r));
    }
}

} // namespace

void BScrollBar::SetMarker(kit::ScrollBarMarker* marker)
{
    // The bar keeps only the pointer and calls the marker while painting, so the marker must live
    // until it is replaced; nullptr turns the marks off.
    fMarker = marker;
    InvalidateIfShown();
}

// A tick across the trough's middle at each marked row, blended from the trough's grey toward the mark's
// colour by its strength. A row's tick is one row tall beside a marked row, so that a run of rows reads as a
// band of even or varying strength; a lone one is two rows tall, so that a single light mark still shows.
void BScrollBar::DrawMarks(BRect trough)
{
    if (fMarker == nullptr || !trough.IsValid())
        return;
    bool vertical = fOrientation == B_VERTICAL;
    int32 rows = int32(vertical ? trough.Height() + 1 : trough.Width() + 1);
    fMarks.clear();
    fMarker->MarkRows(rows, &fMarks);
    float across = vertical ? trough.Width() + 1 : trough.Height() + 1;
    float inset = std::floor(across / 4);
    // A band of even strength, the usual case, blends its colour once.
    float blended = -1;
    rgb_color color = kit::look::kMark;
    for (size_t i = 0; i < fMarks.size(); i++) {
        int32 row = fMarks[i].row;
        if (row < 0 || row >= rows)
            continue;
        bool lone = i + 1 == fMarks.size() || fMarks[i + 1].row != row + 1;
        float along = (vertical ? trough.top : trough.left) + float(row);
        float end = along + (lone ? 1 : 0);
        BRect tick = vertical ? BRect(trough.left + inset, along, trough.right - inset, end)
                              : BRect(along, trough.top + inset, end, trough.bottom - inset);
        if (fMarks[i].strength != blended) {
            blended = fMarks[i].strength;
            color = kit::look::MarkColor(blended);
        }
        FillRect(tick & trough, color);
    }
}

// The marks go under the thumb, which stays whole over them with its edge.
void BScrollBar::Draw(BRect)
{
    kit::ScrollBarParts parts = kit::LayoutScrollBar(Bounds(), fOrientation, fMin, fMax, fValue, fProportion);
    FillRect(parts.trough, kit::look::kTrough);
    DrawMarks(parts.trough);
    if (parts.thumb.IsValid()) {
        bool scrollable = fMax > fMin;
        FillRect(parts.thumb,
            fPress == Press::Thumb ? kit::look::kPressed
                : scrollable       ? kit::look::kThumb
                                   : kit::look::kIdleThumb);
        SetHighColor(kit::look::kEdge);
        StrokeRect(parts.thumb);
    }
    DrawArrow(this, parts.decrement, fOrientation, true, fPress == Press::DecrementArrow);
    DrawArrow(this, parts.increment, fOrientation, false, fPress == Press::IncrementArrow);
    Repeat();
}
