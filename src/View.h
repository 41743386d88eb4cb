#pragma once

#include <ScrollBar.h>
#include <View.h>

class BTextView;

// The thickness of a scroll bar: 14 units, edges inclusive, so a bar spans 13 units across.
inline constexpr float kScrollBarSize = 14.0f;
// The smallest frame (as a BRect measures it, both ways) in which the text and the two scroll bars keep clear
// of each other: each bar keeps its two arrows and room for its thumb beside the other bar.
inline constexpr float kMinimumLogViewSize = 2 * kScrollBarSize + kit::kMinThumbLength + kScrollBarSize - 1;

// The log view: fills the window with the read-only log text, a vertical scroll bar along its right edge
// and a horizontal one along its bottom, both aimed at the text. It has no behaviour of its own after
// construction; the window inserts into fTextView directly.
//
// Threads: built on the thread that builds the window; afterwards the window's thread only.
class TSyslogView : public BView {
public:
    // `frame` in the parent's coordinates; the window passes its bounds.
    explicit TSyslogView(BRect frame);
    ~TSyslogView() override;

    // All three are children of this view, which owns them.
    BScrollBar* fVScrollBar = nullptr;
    BScrollBar* fHScrollBar = nullptr;
    BTextView* fTextView = nullptr;
};
