#include "Window.h"

#include "FindCoordinator.h"
#include "FindMessages.h"
#include "MatchesCoordinator.h"
#include "Syslog.h"
#include "View.h"

#include <AppDefs.h>
#include <Application.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <TextView.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

static const uint16 kSyslogPort = 514;

TSyslogWindow::TSyslogWindow(BRect frame)
    : TReadingWindow(frame, "Kelvane", frame.OffsetToCopy(B_ORIGIN), "Log menu")
{
    fMatches = std::make_unique<TMatchesCoordinator>(this, fView->fTextView);
    // Each opens clear of the others (FindPlacement.h).
    fFind->SetOtherWindows([this] { return fMatches->Frames(); });
    fMatches->SetFindFrame([this] { return fFind->ShownFindFrame(); });
    SetSizeLimits(kMinimumLogViewSize, B_SIZE_UNLIMITED, kMinimumLogViewSize, B_SIZE_UNLIMITED);

    // From here on the receiver posts lines; they wait in this window's queue until it is shown.
    fSyslog = new TSyslog(this, new BMessage(MSG_SYSLOG_LINE), kSyslogPort);
    fView->fTextView->SetEmptyHint(fSyslog->fListening.c_str());
}

// The coordinator quits the Matches windows as it goes, also when the application quits this window without
// asking: they post to this one and must not outlive it.
TSyslogWindow::~TSyslogWindow() = default;

// The views have settled: the status line follows where the person has gone, and the Matches windows have
// the lines taken.
void TSyslogWindow::PassEnded()
{
    TReadingWindow::PassEnded();
    fMatches->PassEnded();
}

// The Matches windows' text goes first, so that they take it while this window paints; the highlights are
// matched ahead after it has painted.
bigtime_t TSyslogWindow::QueueDrained()
{
    bigtime_t forMatches = fMatches->QueueDrained();
    return std::min(TReadingWindow::QueueDrained(), forMatches);
}

void TSyslogWindow::AddMenuItems(BPopUpMenu* menu)
{
    menu->AddItem(FindItem());
}

// What the person asked for cannot be had: the log says why, where they are looking, and so does stderr. The
// window goes on without it; asking again tries again.
void TSyslogWindow::ReportCannotOpen(const char* what, status_t why)
{
    std::string report = CannotOpenReport(what, why);
    fprintf(stderr, "%s\n", report.c_str());
    StoreLine(fView->fTextView, report.c_str());
}

void TSyslogWindow::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case MSG_SYSLOG_LINE: {
        const char* line = message->FindString("log", 0);
        if (line != nullptr)
            AppendLine(line);
        break;
    }
    case MSG_SYSLOG_LINES_LOST:
        fDroppedLines += message->GetInt64("lines", 0);
        break;
    case MSG_SYSLOG_LINES_UNREAD:
        fUnreadLines += message->GetInt64("lines", 0);
        if (fBudget.AllowsLine())
            ReportUnreadLines(fView->fTextView);
        break;
    case MSG_SHOW_MATCHES:
        ShowMatches(message);
        break;
    default:
        if (!fMatches->MessageReceived(message))
            TReadingWindow::MessageReceived(message);
        break;
    }
}

// Lines always go at the end, whatever the person has clicked or selected: inserting at the insertion point
// would splice new datagrams into older lines once someone clicks in the log. Then the log follows if it is
// following: the text view keeps the newest line in view while the person has left the end in view, and
// holds still once they have scrolled away to read. Either way the selection stays on its bytes.
void TSyslogWindow::AppendLine(const char* line)
{
    if (StoreLine(fView->fTextView, line)) {
        fFind->LineAdded();
        fMatches->LineAdded();
    }
}

// A Matches window the display would not make has said why on stderr; one without its memory or threads is
// said here. The log goes on without it, and asking again tries again. One too many is said where it was
// asked for, not in the log, which another program's keys could flood with it.
void TSyslogWindow::ShowMatches(const BMessage* message)
{
    status_t shown = fMatches->Open(TShowMatches::FromMessage(*message).query);
    if (shown == B_BUSY)
        fFind->SayInStatus(TMatchesCoordinator::TooManyReport());
    else if (shown != B_OK && shown != B_ERROR)
        ReportCannotOpen("a Matches window", shown);
}

// A line the log has no memory for is dropped and counted, and the log stays as it was. The first line that
// fits again is preceded by one that says how many went, and why; that one also goes to stderr.
bool TSyslogWindow::StoreLine(BTextView* text, const char* line)
{
    if (!fBudget.AllowsLine()) {
        DropOverBudget();
        return false;
    }
    if (fUnreadLines > 0 && !ReportUnreadLines(text)) {
        fDroppedLines++;
        return false;
    }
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

// The log cannot say it before there is room again, which may be a long while: stderr says at once that
// lines are being dropped, and then every few seconds how many so far, until the log has said how many went.
void TSyslogWindow::DropOverBudget()
{
    const bigtime_t kCountInterval = 5000000;
    bool first = fDroppedLines == 0;
    fDroppedLines++;
    bigtime_t now = system_time();
    const TCgroupLimit& limit = fBudget.Limit();
    if (first) {
        fprintf(stderr,
            "kelvane: memory is close to its limit of %llu MiB (%s): new lines are dropped and counted until "
            "there is room; raise the limit or close Matches windows\n",
            (unsigned long long)(limit.bytes >> 20), limit.file.c_str());
        fOverBudgetSaid = now;
    } else if (now - fOverBudgetSaid >= kCountInterval) {
        fprintf(stderr, "kelvane: %lld line%s dropped so far: memory is close to its limit of %llu MiB\n",
            (long long)fDroppedLines, fDroppedLines == 1 ? "" : "s", (unsigned long long)(limit.bytes >> 20));
        fOverBudgetSaid = now;
    }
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

// The count is kept until its line is in the log: a line dropped for memory is counted, but this one would
// take with it the count of all it stands for.
bool TSyslogWindow::ReportUnreadLines(BTextView* text)
{
    char report[160];
    UnreadLinesReport(fUnreadLines, report, sizeof(report));
    if (!InsertAtEnd(text, report))
        return false;
    fUnreadLines = 0;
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
    fMatches->Close();
    fFind->Close();
    fSyslog->fReceiving = false;
    // Waits for the receive loop to notice the flag: at most one receive time-out plus the datagram in hand.
    if (fSyslog->Lock())
        fSyslog->Quit();
    fSyslog = nullptr;
    be_app->PostMessage(B_QUIT_REQUESTED);
    return true;
}
