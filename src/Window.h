#pragma once

#include <Window.h>

class BTextView;
class TSyslog;
class TSyslogView;

// The log window. It owns the log view, starts the receiver, turns each log-line message into a line at the
// end of the log, and on closing stops the receiver and ends the application. A line there is no memory for
// is dropped, counted, and reported in the log once memory is there again.
//
// Runs on the window's thread: MessageReceived and QuitRequested.
class TSyslogWindow : public BWindow {
public:
    explicit TSyslogWindow(BRect frame);
    ~TSyslogWindow() override;

    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;

    // A looper of its own, deleted by its own Quit; never deleted here.
    TSyslog* fSyslog = nullptr;
    // The only child, owned by the view hierarchy.
    TSyslogView* fView = nullptr;

private:
    void AppendLine(const char* line);
    bool StoreLine(BTextView* text, const char* line);
    bool ReportDroppedLines(BTextView* text);
    bool InsertAtEnd(BTextView* text, const char* line);

    // Lines dropped for lack of memory since the log last said so.
    int64 fDroppedLines = 0;
};
