#pragma once

// The log window's layout for the storage benchmarks: a text view with a vertical bar at the right and a
// horizontal one at the bottom, appended to as the log window appends a datagram.

#include <ScrollBar.h>
#include <TextView.h>
#include <Window.h>

namespace bench {

struct LogWindow {
    BWindow* window;
    BTextView* text;

    LogWindow()
    {
        window = new BWindow(BRect(10, 175, 340, 315), "bench", B_DOCUMENT_WINDOW, 0);
        BRect bounds = window->Bounds();
        BRect textRect(0, 0, bounds.right - 14, bounds.bottom - 14);
        text = new BTextView(textRect, "text", textRect, B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
        text->MakeResizable(true);
        text->MakeEditable(false);
        window->AddChild(text);
        window->AddChild(new BScrollBar(
            BRect(bounds.right - 13, 0, bounds.right, bounds.bottom - 14), "v", text, 0, 0, B_VERTICAL));
        window->AddChild(new BScrollBar(
            BRect(0, bounds.bottom - 13, bounds.right - 14, bounds.bottom), "h", text, 0, 0, B_HORIZONTAL));
    }

    ~LogWindow()
    {
        if (window->Lock())
            window->Quit();
    }

    // As the log window appends a datagram: at the end, then a newline; the view follows by itself.
    void Append(const char* line, int32 length)
    {
        text->Insert(text->TextLength(), line, length);
        text->Insert(text->TextLength(), "\n", 1);
    }
};

} // namespace bench
