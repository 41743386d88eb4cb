// The display as tests see it: always there, and running no other application unless a test says so.

#include "HeadlessDisplay.h"

#include <WindowBackend.h>

namespace kit {

namespace {

std::string sFailure;
std::string sRunning;
std::string sWindowFailure;

} // namespace

void headless::FailDisplayWith(std::string error)
{
    sFailure = std::move(error);
}

void headless::PretendRunning(std::string signature)
{
    sRunning = std::move(signature);
}

void headless::FailWindowsWith(std::string error)
{
    sWindowFailure = std::move(error);
}

std::string headless::WindowFailure()
{
    return sWindowFailure;
}

bool headless::LaunchIsFree(const std::string& signature)
{
    return sRunning.empty() || signature != sRunning;
}

bool CheckDisplay(std::string* error)
{
    if (sFailure.empty())
        return true;
    if (error)
        *error = sFailure;
    return false;
}

} // namespace kit
