/*
 * Lays the text and its two scroll bars out edge to edge in the constructor; the text view is made
 * first because both bars take it as their target.
 */
#include "View.h"

#include <ScrollBar.h>
#include <TextView.h>

// The extent the scroll ranges are given at first; the text view keeps them in step with its text later.
static const float kAssumedExtent = 800.0f;

TSyslogView::TSyslogView(BRect frame)
    : BView(frame, "SyslogView", B_FOLLOW_ALL_SIDES, B_WILL_DRAW)
{
    // Children are placed in this view's own coordinates, so the frame's offset in the parent must
    // go.
    BRect bounds = frame;
    bounds.OffsetTo(B_ORIGIN);
    const float width = bounds.right - bounds.left;
    const float height = bounds.bottom - bounds.top;
    const float size = kScrollBarSize;

    BRect textRect(0, 0, width - size, height - size);
    // Edges are inclusive, hence the + 1: at width 330 the text ends at 316 and this bar covers
    // 317 to 330, 14 units.
    BRect verticalRect(width + 1 - size, 0, width, height - size);
    BRect horizontalRect(0, height + 1 - size, width - size, height);

    fTextView = new BTextView(textRect, "logtextview", textRect, B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    AddChild(fTextView, nullptr);
    fTextView->MakeResizable(true, nullptr);
    fTextView->MakeEditable(false);
    fTextView->SetShowsNewLines(true);

    fVScrollBar = new BScrollBar(verticalRect, "scrollbarv", fTextView, 0,
        kAssumedExtent - (textRect.bottom - textRect.top), B_VERTICAL);
    AddChild(fVScrollBar, nullptr);

    fHScrollBar = new BScrollBar(horizontalRect, "scrollbarh", fTextView, 0,
        kAssumedExtent - (textRect.right - textRect.left), B_HORIZONTAL);
    AddChild(fHScrollBar, nullptr);
}

TSyslogView::~TSyslogView() = default;
