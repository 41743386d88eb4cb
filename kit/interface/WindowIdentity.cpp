#include "WindowIdentity.h"

#include <IconUtils.h>
#include <Resources.h>

#include <cctype>

namespace kit {

namespace {

const int32 kIconId = 101;

void AppendIcon(std::vector<uint32>* icon, uint32 type, int32 size)
{
    size_t length = 0;
    const void* data = BResources::Application().LoadResource(type_code(type), kIconId, &length);
    if (data == nullptr || length != size_t(size) * size_t(size))
        return;
    std::vector<uint32> argb = IconToARGB(static_cast<const uint8*>(data), size);
    icon->insert(icon->end(), argb.begin(), argb.end());
}

} // namespace

std::string AppNameFromSignature(const std::string& signature)
{
    size_t cut = signature.find_last_of("/.-");
    std::string name = cut == std::string::npos ? signature : signature.substr(cut + 1);
    if (!name.empty())
        name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

std::vector<uint32> ApplicationIcon()
{
    std::vector<uint32> icon;
    AppendIcon(&icon, FourCC("ICON"), 32);
    AppendIcon(&icon, FourCC("MICN"), 16);
    return icon;
}

} // namespace kit
