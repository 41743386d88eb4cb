#include "X11WindowFixture.h"

namespace {

// The kit's error handlers go in first, so that the probes can hand errors they don't own on to them.
class KitHandlersFirst : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::string error;
        kit::CheckDisplay(&error);
    }
};

const auto* const kKitHandlersFirst = ::testing::AddGlobalTestEnvironment(new KitHandlersFirst);

} // namespace

std::string BigText(size_t size)
{
    std::string text;
    text.reserve(size);
    for (size_t line = 0; text.size() < size; line++)
        text += "line " + std::to_string(line) + " of a selection larger than any one request\n";
    text.resize(size);
    return text;
}
