#pragma once

// The kit's one look: the colours its views, controls, menus and scroll bars are drawn in, and the shapes
// they share, so that every part of the kit looks like one toolkit and applications can match it.

#include <InterfaceDefs.h>
#include <Rect.h>

class BView;

namespace kit::look {
const rgb_color kPanel = make_color(232, 232, 232);
const rgb_color kPressed = make_color(184, 184, 184);
const rgb_color kEdge = make_color(128, 128, 128);
const rgb_color kText = make_color(0, 0, 0);
const rgb_color kDisabledText = make_color(150, 150, 150);
const rgb_color kField = make_color(255, 255, 255);
const rgb_color kFocus = make_color(60, 110, 200);
const rgb_color kSelection = make_color(173, 200, 240);
// Scroll bars: the trough, the thumb (paler while there is nothing to scroll) and the arrows.
const rgb_color kTrough = make_color(216, 216, 216);
const rgb_color kThumb = make_color(160, 160, 160);
const rgb_color kIdleThumb = make_color(200, 200, 200);
const rgb_color kArrow = make_color(64, 64, 64);
// What a search found: a warm background behind the text, apart from the selection's cool one, dark text
// staying readable on it; and the marks in a scroll bar's trough, darker, to stand out on its grey.
const rgb_color kHighlight = make_color(255, 221, 120);
const rgb_color kMark = make_color(222, 130, 0);
// A mark of `strength` (0 to 1, clamped): from a light tick, a third of the way from the trough to the mark's
// colour and still plain to see on the grey, to the full colour.
rgb_color MarkColor(float strength);

// A check mark in the box: down to the bottom third, then up to the far corner, two units thick. A check
// box and a menu item draw the same one.
void DrawTick(BView* view, BRect box, rgb_color color);
} // namespace kit::look
