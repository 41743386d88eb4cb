#include "App.h"

#include "Window.h"

#include <Rect.h>

static const char* const kSignature = "application/x-vnd.zelmorax-Kelvane";

TKelvane::TKelvane()
    : BApplication(kSignature)
{
    BRect frame(10, 175, 340, 315);
    TSyslogWindow* window = new TSyslogWindow(frame);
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
