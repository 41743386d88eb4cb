/*
 * Derives a window's name from the application signature and gathers its icon resources into one
 * flat pixel array, appended in table order and built on first use.
 */
#include "WindowIdentity.h"

#include "IconResources.h"

#include <IconUtils.h>
#include <Resources.h>

#include <cctype>

namespace kit {

namespace {

void AppendIcon(std::vector<uint32>* icon, const IconResource& resource)
{
    size_t length = 0;
    const void* data = BResources::Application().LoadResource(resource.type, kApplicationIconId, &length);
    const int32 size = resource.size;
    // One byte per pixel is required, so a 32-pixel icon must be exactly 1024 bytes; a mismatch
    // skips this size only.
    if (data == nullptr || length != size_t(size) * size_t(size))
        return;
    std::vector<uint32> argb = IconToARGB(static_cast<const uint8*>(data), size);
    icon->insert(icon->end(), argb.begin(), argb.end());
}

} // namespace

std::string AppNameFromSignature(const std::string& signature)
{
    // Without a separator the whole signature is the name; a trailing separator gives an empty
    // one.
    size_t cut = signature.find_last_of("/.-");
    std::string name = cut == std::string::npos ? signature : signature.substr(cut + 1);
    if (!name.empty())
        name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

const std::vector<uint32>& ApplicationIcon()
{
    static const std::vector<uint32> icon = [] {
        std::vector<uint32> icons;
        for (const IconResource& resource : kApplicationIcons)
            AppendIcon(&icons, resource);
        return icons;
    }();
    return icon;
}

} // namespace kit
