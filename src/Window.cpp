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

enum : uint32 {
    MSG_SHOW_FIND = FourCC("fsho"), // Ctrl+F
    MSG_FIND_NEXT = FourCC("fnex"), // F3, Ctrl+G
    MSG_FIND_PREVIOUS = FourCC("fpre"), // Shift+F3, Ctrl+Shift+G
};

TSyslogWindow::TSyslogWindow(BRect frame)
    : TReadingWindow(frame, "Kelvane", frame.OffsetToCopy(B_ORIGIN), "Log menu")
{
    fFind = std::make_unique<TFindCoordinator>(this, fView->fTextView);
    fMatches = std::make_unique<TMatchesCoordinator>(this, fView->fTextView);
    SetSizeLimits(kMinimumLogViewSize, B_SIZE_UNLIMITED, kMinimumLogViewSize, B_SIZE_UNLIMITED);

    AddShortcut('f', B_COMMAND_KEY, new BMessage(MSG_SHOW_FIND));
    AddShortcut(FunctionKeyShortcut(B_F3_KEY), 0, new BMessage(MSG_FIND_NEXT));
    AddShortcut('g', B_COMMAND_KEY, new BMessage(MSG_FIND_NEXT));
    AddShortcut(FunctionKeyShortcut(B_F3_KEY), B_SHIFT_KEY, new BMessage(MSG_FIND_PREVIOUS));
    AddShortcut('g', B_COMMAND_KEY | B_SHIFT_KEY, new BMessage(MSG_FIND_PREVIOUS));

    // From here on the receiver posts lines; they wait in this window's queue until it is shown.
    fSyslog = new TSyslog(this, new BMessage(MSG_SYSLOG_LINE), kSyslogPort);
}

// The coordinators quit the Find window and the Matches windows as they go, also when the application quits
// this window without asking: those windows post to this one and must not outlive it.
TSyslogWindow::~TSyslogWindow() = default;

// The views have settled: the status line follows where the person has gone, and the Matches windows have
// the lines taken.
void TSyslogWindow::PassEnded()
{
    TReadingWindow::PassEnded();
    fFind->PassEnded();
    fMatches->PassEnded();
}

// The Matches windows' text goes first, so that they take it while this window paints; the highlights are
// matched ahead after it has painted.
bigtime_t TSyslogWindow::QueueDrained()
{
    bigtime_t forMatches = fMatches->QueueDrained();
    bigtime_t wait = std::min(TReadingWindow::QueueDrained(), forMatches);
    return fFind->MatchAhead() ? 0 : wait;
}

void TSyslogWindow::AddMenuItems(BPopUpMenu* menu)
{
    menu->AddItem(new BMenuItem("Find\u2026", new BMessage(MSG_SHOW_FIND), 'f'));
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
    case MSG_SHOW_FIND:
        ShowFindWindow();
        break;
    case MSG_FIND_NEXT:
    case MSG_FIND_PREVIOUS:
        if (!fFind->FindAgain(message->what == MSG_FIND_NEXT ? 1 : -1))
            ShowFindWindow();
        break;
    case MSG_SHOW_MATCHES:
        ShowMatches(message);
        break;
    default:
        if (!fFind->MessageReceived(message) && !fMatches->MessageReceived(message))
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

// A Find window the display would not make has said why on stderr; one whose thread cannot start is said
// here. The log goes on without it, and the next Ctrl+F tries again. F3 still finds with the last search.
void TSyslogWindow::ShowFindWindow()
{
    status_t shown = fFind->ShowFindWindow();
    if (shown != B_OK && shown != B_ERROR)
        ReportCannotOpen("the Find window", shown);
}

// The same for a Matches window: the log goes on without it, and asking again tries again. One too many is
// said where it was asked for, not in the log, which another program's keys could flood with it.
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
