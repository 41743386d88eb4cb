#pragma once

#include "MemoryBudget.h"
#include "ReadingWindow.h"

#include <memory>

class BTextView;
class TMatchesCoordinator;
class TSyslog;

// The log window. It owns the log view, starts the receiver, turns each log-line message into a line at the
// end of the log, and on closing stops the receiver and ends the application. A line there is no memory for
// is dropped, counted, and reported in the log once memory is there again; so is a line that would take the
// program's memory close to the limit its control group sets (MemoryBudget.h), which stderr says at once.
//
// It is read and searched as any reading window is (ReadingWindow.h: the context menu, zoom, Find); its
// context menu adds Find…. The Find window's "Show matching lines" opens a Matches window that lists the
// log's lines matching a query, live (MatchesCoordinator.h); closing the log window closes them all. A Find
// window, a Matches window or a context menu that cannot open is said in the log and on stderr, and the
// window goes on without it.
//
// Runs on the window's thread: MessageReceived and QuitRequested.
class TSyslogWindow : public TReadingWindow {
public:
    explicit TSyslogWindow(BRect frame);
    ~TSyslogWindow() override;

    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;

    // A looper of its own, deleted by its own Quit; never deleted here.
    TSyslog* fSyslog = nullptr;
    // The Matches windows.
    std::unique_ptr<TMatchesCoordinator> fMatches;

protected:
    void PassEnded() override;
    bigtime_t QueueDrained() override;
    void AddMenuItems(BPopUpMenu* menu) override;
    void ReportCannotOpen(const char* what, status_t why) override;

private:
    void AppendLine(const char* line);
    bool StoreLine(BTextView* text, const char* line);
    void DropOverBudget();
    bool ReportDroppedLines(BTextView* text);
    bool ReportUnreadLines(BTextView* text);
    bool InsertAtEnd(BTextView* text, const char* line);
    void ShowMatches(const BMessage* message);

    // Lines dropped for lack of memory since the log last said so.
    int64 fDroppedLines = 0;
    // Lines the system dropped before the receiver could read them, not yet said in the log (stderr has).
    int64 fUnreadLines = 0;
    TMemoryBudget fBudget;
    // While lines are dropped for the budget: when stderr last said so.
    bigtime_t fOverBudgetSaid = 0;
};
