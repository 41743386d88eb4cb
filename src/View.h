#pragma once

#include <View.h>

class BScrollBar;
class BTextView;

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
