#include "Syslog.h"

#include <Application.h>
#include <Message.h>
#include <NetAddress.h>

#include <cstdio>

static const size_t kDatagramSize = 1500;
static const bigtime_t kReceiveTimeout = 100000;

// fReceiving is raised here, before the thread starts, and never by the loop: a stop request that comes
// before the start message is dispatched then finds the flag already up and lowers it for good, and the loop
// ends after its first receive. Raising it on entry to the loop would overwrite such a request.
TSyslog::TSyslog(BLooper* target, BMessage* message, uint32 port)
    : BLooper("SyslogLooper", 10, 100)
    , fReceiving(true)
    , fTarget(nullptr)
    , fMessage(nullptr)
    , fEndpoint(SOCK_STREAM)
{
    BMessage start(MSG_START_RECEIVING);
    fTarget = target != nullptr ? target : be_app;
    fMessage = message;
    fMessage->AddString("log", "dummy");

    fEndpoint.SetProtocol(SOCK_DGRAM);
    fEndpoint.Bind(int(port));
    if (fEndpoint.InitCheck() != B_OK)
        ReportListenFailure(port);
    fEndpoint.SetNonBlocking(false);
    fEndpoint.SetTimeout(kReceiveTimeout);

    Run();
    PostMessage(&start);
}

TSyslog::~TSyslog()
{
    delete fMessage;
}

// A port that cannot be heard on would otherwise leave the log empty with no word why. The reason goes to
// stderr and, as the first line, to the log itself; the loop then runs as usual, each receive failing after
// its time-out.
void TSyslog::ReportListenFailure(uint32 port)
{
    char text[256];
    snprintf(text, sizeof(text), "kelvane: cannot listen on UDP port %u: %s", unsigned(port),
        fEndpoint.ErrorStr());
    fprintf(stderr, "%s\n", text);
    fMessage->ReplaceString("log", text);
    fTarget->PostMessage(fMessage);
}

void TSyslog::MessageReceived(BMessage* message)
{
    if (message->what == MSG_START_RECEIVING)
        Receiving();
}

void TSyslog::Receiving()
{
    BNetAddress from(nullptr, 0);
    char buffer[kDatagramSize + 1];
    do {
        int32 received = fEndpoint.ReceiveFrom(buffer, kDatagramSize, from, 0);
        if (received > 0) {
            CleanDatagram(buffer, size_t(received));
            fMessage->ReplaceString("log", buffer, size_t(received));
            fTarget->PostMessage(fMessage);
        }
    } while (fReceiving);
}
