// The display as tests see it: always there, and running no other application unless a test says so.

#include "HeadlessDisplay.h"

#include <WindowBackend.h>

namespace kit {

namespace {

std::string sFailure;
std::string sRunning;

class HeadlessDisplay : public DisplayBackend {
public:
    bool ActivateRunning(const std::string& signature) override
    {
        return !sRunning.empty() && signature == sRunning;
    }
};

} // namespace

void headless::FailDisplayWith(std::string error)
{
    sFailure = std::move(error);
}

void headless::PretendRunning(std::string signature)
{
    sRunning = std::move(signature);
}

std::unique_ptr<DisplayBackend> OpenDisplay(std::string* error)
{
    if (!sFailure.empty()) {
        if (error)
            *error = sFailure;
        return nullptr;
    }
    return std::make_unique<HeadlessDisplay>();
}

} // namespace kit
