// What a text view says over its text: the sign of new lines below while it holds, and the hint while it
// is empty. Neither is text: only drawn, each in a part of the view of its own, invalidated when what it
// says changes, which is at most once a pass however many lines the pass took.

#include <TextView.h>

#include <Look.h>

#include "WindowBackend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Room inside the sign around its text, in units of the view's font cell, and under it to the view's edge.
const float kSignPadding = 0.75f;
const float kSignLift = 4;

// "1,204 new lines below": thousands apart, as a person reads a count.
std::string SignText(int64 count)
{
    std::string digits = std::to_string(count);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); i++) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped + (count == 1 ? " new line below" : " new lines below");
}

// SignText(count).size(), without making it: asked for every pass the view takes lines in.
float SignLength(int64 count)
{
    int64 digits = 1;
    for (int64 rest = count; rest >= 10; rest /= 10)
        digits++;
    return float(digits + (digits - 1) / 3) + (count == 1 ? 15 : 16);
}

} // namespace

void BTextView::SetShowsNewLines(bool shows)
{
    Settle();
    fShowsNewLines = shows;
    FollowingDecided();
}

void BTextView::SetEmptyHint(const char* hint)
{
    fEmptyHint = hint != nullptr ? hint : "";
    fHintShown = false;
    if (Window() != nullptr)
        Invalidate();
    UpdateOverlays();
}

int64 BTextView::NewLinesBelow() const
{
    if (!fShowsNewLines || fFollowing)
        return 0;
    int64 last = 0;
    GetVisibleLines(nullptr, &last);
    return std::max<int64>(0, ShownLines() - std::max(fHeldFrom, last + 1));
}

BRect BTextView::NewLinesSignFrame() const
{
    int64 count = NewLinesBelow();
    return count > 0 ? SignFrame(count) : BRect();
}

// At the bottom of the view, in the middle, a little above the edge.
BRect BTextView::SignFrame(int64 count) const
{
    float width = SignLength(count) * fAdvance + 2 * std::ceil(kSignPadding * fAdvance);
    float height = fLineHeight + 2 * std::ceil(kSignPadding * fAdvance / 2);
    float viewWidth = Frame().Width() + 1;
    float viewHeight = Frame().Height() + 1;
    float left = std::max(0.0f, std::floor((viewWidth - width) / 2));
    float bottom = viewHeight - 1 - kSignLift;
    return BRect(left, bottom + 1 - height, left + width - 1, bottom);
}

BRect BTextView::HintFrame() const
{
    float width = float(fEmptyHint.size()) * fAdvance;
    float left = std::max(0.0f, std::floor((Frame().Width() + 1 - width) / 2));
    float top = std::max(0.0f, std::floor((Frame().Height() + 1 - fLineHeight) / 2));
    return BRect(left, top, left + width - 1, top + fLineHeight - 1);
}

// Following may have changed, or the lines, or the view: the view that follows remembers how far the text
// went, and the overlays are drawn again where what they say changed.
void BTextView::FollowingDecided()
{
    if (fFollowing)
        fHeldFrom = ShownLines();
    fHeldFrom = std::min(fHeldFrom, ShownLines());
    UpdateOverlays();
}

void BTextView::UpdateOverlays()
{
    if (Window() == nullptr)
        return;
    int64 count = NewLinesBelow();
    BRect frame = count > 0 ? SignFrame(count) : BRect();
    if (count != fSignCount || frame != fSignFrame) {
        if (fSignFrame.IsValid())
            InvalidateVisible(fSignFrame);
        if (frame.IsValid())
            InvalidateVisible(frame);
        fSignCount = count;
        fSignFrame = frame;
    }
    bool hint = !fEmptyHint.empty() && TextLength() == 0;
    if (hint != fHintShown) {
        InvalidateVisible(HintFrame());
        fHintShown = hint;
    }
}

// Over the lines, after them: the lines under the sign are drawn first and the sign over them.
void BTextView::DrawOverlays(kit::DrawTarget* target)
{
    BPoint origin = VisibleOriginInWindow();
    if (fHintShown) {
        BRect hint = HintFrame().OffsetByCopy(origin);
        target->DrawString(fEmptyHint.data(), int32(fEmptyHint.size()), BPoint(hint.left, hint.top + fAscent),
            kit::look::kDisabledText);
    }
    if (fSignCount > 0 && fSignFrame.IsValid()) {
        BRect sign = fSignFrame.OffsetByCopy(origin);
        std::string text = SignText(fSignCount);
        target->FillRect(sign, kit::look::kEdge);
        target->FillRect(sign.InsetByCopy(1, 1), kit::look::kPanel);
        float textLeft = sign.left + std::floor((sign.Width() + 1 - float(text.size()) * fAdvance) / 2);
        float textTop = sign.top + std::floor((sign.Height() + 1 - fLineHeight) / 2);
        target->DrawString(
            text.data(), int32(text.size()), BPoint(textLeft, textTop + fAscent), kit::look::kText);
    }
}
