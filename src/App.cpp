#include "App.h"

#include "Window.h"

#include <Privileges.h>
#include <Rect.h>

#include <cstdio>

static const char* const kSignature = "application/x-vnd.zelmorax-Kelvane";

// Binding port 514 is the one thing that needs a privilege. The window's thread starts after this, from this
// thread, and inherits what is left; the receiver's thread, already running, drops its own.
static void DropPrivileges()
{
    status_t status = drop_privileges();
    if (status != B_OK)
        fprintf(stderr, "kelvane: cannot drop privileges: %s\n", strstatus(status));
    if (running_as_root()) {
        fprintf(stderr, "kelvane: a desktop program should not run as root%s\n",
            status == B_OK ? "; every capability has been dropped" : "");
    }
}

TKelvane::TKelvane()
    : BApplication(kSignature)
{
    BRect frame(10, 175, 340, 315);
    TSyslogWindow* window = new TSyslogWindow(frame);
    DropPrivileges();
    window->Show();
}

TKelvane::~TKelvane() = default;

// Arguments and environment are ignored: there is nothing to configure. The program ends with 1 at every
// normal end, which is what the scripts that start it have always seen.
int main(int, char**)
{
    TKelvane* application = new TKelvane;
    application->Run();
    delete application;
    return 1;
}
