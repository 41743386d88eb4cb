#pragma once

#include <Window.h>

#include <memory>

class BTextView;
class TFindCoordinator;
class TSyslog;
class TSyslogView;

// The log window. It owns the log view, starts the receiver, turns each log-line message into a line at the
// end of the log, and on closing stops the receiver and ends the application. A line there is no memory for
// is dropped, counted, and reported in the log once memory is there again.
//
// A right click in the log, Shift+F10 or the menu key opens its context menu: Copy (with a selection),
// Select All, Find… and "Follow newest line", which shows whether the log follows and switches it. From the
// keyboard it opens below the selection when that is in view, else at the pointer over the log.
//
// Ctrl+plus, Ctrl+minus and Ctrl+0 (and Ctrl with the wheel) make the log's text larger, smaller and the
// default size; the log keeps its place (TextView.h).
//
// It also finds in the log (FindCoordinator.h): Ctrl+F opens the Find window (or brings it to the front), F3
// or Ctrl+G finds the next match of the last search and Shift+F3 or Ctrl+Shift+G the previous one, also
// while the Find window is closed. A Find window or a context menu that cannot open is said in the log and
// on stderr, and the window goes on without it.
//
// Runs on the window's thread: MessageReceived and QuitRequested.
class TSyslogWindow : public BWindow {
public:
    explicit TSyslogWindow(BRect frame);
    ~TSyslogWindow() override;

    void DispatchMessage(BMessage* message) override;
    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;

    // A looper of its own, deleted by its own Quit; never deleted here.
    TSyslog* fSyslog = nullptr;
    // The only child, owned by the view hierarchy.
    TSyslogView* fView = nullptr;
    // Searching the log.
    std::unique_ptr<TFindCoordinator> fFind;

protected:
    void PassEnded() override;

private:
    void AppendLine(const char* line);
    bool InText(BPoint inWindow) const;
    bool IsContextClick(BMessage* message, BPoint* where) const;
    bool IsZoomWheel(BMessage* message) const;
    void ZoomBy(int32 steps);
    BPoint KeyboardMenuPlace() const;
    void ShowContextMenu(BPoint where);
    void ReportCannotOpen(const char* what, status_t why);
    bool StoreLine(BTextView* text, const char* line);
    bool ReportDroppedLines(BTextView* text);
    bool InsertAtEnd(BTextView* text, const char* line);
    void ShowFindWindow();

    // Lines dropped for lack of memory since the log last said so.
    int64 fDroppedLines = 0;
};
