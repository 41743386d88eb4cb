#pragma once

#include "FindWindow.h"
#include "Matcher.h"

#include <Window.h>

#include <memory>

class BTextView;
class TFinder;
class TSyslog;
class TSyslogView;

// The log window. It owns the log view, starts the receiver, turns each log-line message into a line at the
// end of the log, and on closing stops the receiver and ends the application. A line there is no memory for
// is dropped, counted, and reported in the log once memory is there again.
//
// A right click in the log, Shift+F10 or the menu key opens its context menu: Copy (with a selection),
// Select All, Find… and "Follow newest line", which shows whether the log follows and switches it.
//
// Ctrl+plus, Ctrl+minus and Ctrl+0 make the log's text larger, smaller and the default size; the log keeps
// its place (TextView.h).
//
// It also finds in the log: Ctrl+F opens the Find window (or brings it to the front), F3 or Ctrl+G finds
// the next match of the last search and Shift+F3 or Ctrl+Shift+G the previous one, also while the Find
// window is closed. A match becomes the selection, is scrolled into view, and the log holds there.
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

private:
    void AppendLine(const char* line);
    bool IsContextClick(BMessage* message, BPoint* where) const;
    void ShowContextMenu(BPoint where);
    void ReportCannotOpen(const char* what, status_t why);
    bool StoreLine(BTextView* text, const char* line);
    bool ReportDroppedLines(BTextView* text);
    bool InsertAtEnd(BTextView* text, const char* line);
    void ShowFindWindow();
    void CloseFindWindow();
    void Find(const TFindQuery& query, int32 direction);
    void EndSearch(const TFindStatus& status);
    void FoundMatch(const BMessage* result);
    void CountedMatches(const BMessage* count);
    void ShowFindStatus();

    // Lines dropped for lack of memory since the log last said so.
    int64 fDroppedLines = 0;

    // Made by the first Ctrl+F, hidden when closed, quit with this window.
    TFindWindow* fFindWindow = nullptr;
    std::unique_ptr<TFinder> fFinder;
    TFindQuery fLastQuery;
    int64 fFindGeneration = -1;
    TFindStatus fFindStatus;
};
