#include "Window.h"

#include "Syslog.h"
#include "View.h"

#include <Application.h>
#include <Message.h>
#include <TextView.h>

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
// would splice new datagrams into older lines once someone clicks in the log. Then the log follows if it is
// following: the text view keeps the newest line in view while the person has left the end in view, and
// holds still once they have scrolled away to read. Either way the selection stays on its bytes.
void TSyslogWindow::AppendLine(const char* line)
{
    BTextView* text = fView->fTextView;
    text->Insert(text->TextLength(), line, int32(strlen(line)), nullptr);
    text->Insert(text->TextLength(), "\n", 1, nullptr);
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
