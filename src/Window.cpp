#include "Window.h"

#include "Syslog.h"
#include "View.h"

#include <Application.h>
#include <Message.h>
#include <TextView.h>

#include <cstdio>
#include <cstring>

static const uint16 kSyslogPort = 514;

TSyslogWindow::TSyslogWindow(BRect frame)
    : BWindow(frame, "Kelvane", B_DOCUMENT_WINDOW, 0, B_CURRENT_WORKSPACE)
{
    BRect bounds = Bounds();
    fView = new TSyslogView(bounds);
    AddChild(fView, nullptr);

    // From here on the receiver posts lines; they wait in this window's queue until it is shown.
    fSyslog = new TSyslog(this, new BMessage(MSG_SYSLOG_LINE), kSyslogPort);
}

TSyslogWindow::~TSyslogWindow() = default;

void TSyslogWindow::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case MSG_SYSLOG_LINE: {
        const char* line = message->FindString("log", 0);
        if (line != nullptr)
            AppendLine(line);
        break;
    }
    default:
        BWindow::MessageReceived(message);
        break;
    }
}

// Lines always go at the end, whatever the person has clicked or selected: inserting at the insertion point
// would splice new datagrams into older lines once someone clicks in the log. A caret standing at the end
// (as it does until someone clicks, and again after Ctrl+End) moves with the end so the newest line stays in
// view; a caret or selection elsewhere stays put, so the person can read and copy undisturbed.
void TSyslogWindow::AppendLine(const char* line)
{
    BTextView* text = fView->fTextView;
    int64 start = 0;
    int64 end = 0;
    text->GetSelection(&start, &end);
    bool following = start == end && end == text->TextLength();

    if (!StoreLine(text, line))
        return;

    if (following)
        text->Select(text->TextLength(), text->TextLength());
    else
        text->Select(start, end);
    text->ScrollToSelection();
}

// A line the log has no memory for is dropped and counted, and the log stays as it was. The first line that
// fits again is preceded by one that says how many went, and why; that one also goes to stderr.
bool TSyslogWindow::StoreLine(BTextView* text, const char* line)
{
    if (fDroppedLines > 0 && !ReportDroppedLines(text)) {
        fDroppedLines++;
        return false;
    }
    if (!InsertAtEnd(text, line)) {
        fDroppedLines++;
        return false;
    }
    return true;
}

bool TSyslogWindow::ReportDroppedLines(BTextView* text)
{
    char report[160];
    snprintf(report, sizeof report, "kelvane: %lld line%s dropped: there was not enough memory to keep %s",
        (long long)fDroppedLines, fDroppedLines == 1 ? " was" : "s were", fDroppedLines == 1 ? "it" : "them");
    if (!InsertAtEnd(text, report))
        return false;
    fprintf(stderr, "%s\n", report);
    fDroppedLines = 0;
    return true;
}

// The text view takes a line whole or not at all, and always has room for the "\n" after a line it took.
bool TSyslogWindow::InsertAtEnd(BTextView* text, const char* line)
{
    int64 before = text->TextLength();
    int32 length = int32(strlen(line));
    text->Insert(text->TextLength(), line, length, nullptr);
    if (text->TextLength() != before + length)
        return false;
    text->Insert(text->TextLength(), "\n", 1, nullptr);
    return true;
}

bool TSyslogWindow::QuitRequested()
{
    fSyslog->fReceiving = false;
    // Waits for the receive loop to notice the flag: at most one receive time-out plus the datagram in hand.
    if (fSyslog->Lock())
        fSyslog->Quit();
    fSyslog = nullptr;
    be_app->PostMessage(B_QUIT_REQUESTED);
    return true;
}
