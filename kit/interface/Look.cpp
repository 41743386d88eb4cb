/*
 * Draws a tick in a box as two joined strokes, repeated one unit higher so that the mark is two
 * thick.
 */
#include <Look.h>

#include <View.h>

void kit::look::DrawTick(BView* view, BRect box, rgb_color color)
{
    view->SetHighColor(color);
    BPoint low(box.left + box.Width() * 0.4f, box.bottom);
    for (float thick = 0; thick < 2; thick++) {
        view->StrokeLine(BPoint(box.left, box.top + box.Height() * 0.55f - thick), low - BPoint(0, thick));
        view->StrokeLine(low - BPoint(0, thick), BPoint(box.right, box.top - thick + 1));
    }
}
