// The display as tests see it: always there, and never running another instance of anything.

#include <WindowBackend.h>

namespace kit {

namespace {

class HeadlessDisplay : public DisplayBackend {
public:
    bool ActivateRunning(const std::string&) override { return false; }
};

} // namespace

std::unique_ptr<DisplayBackend> OpenDisplay(std::string*)
{
    return std::make_unique<HeadlessDisplay>();
}

} // namespace kit
