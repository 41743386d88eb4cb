/*
 * Turns a square of palette indices into ARGB words behind two size words: size 16 gives 258
 * words, null or a size below 1 none.
 */
#include <IconUtils.h>

std::vector<uint32> IconToARGB(const uint8* indices, int32 size)
{
    if (size <= 0 || indices == nullptr)
        return {};
    std::vector<uint32> argb { uint32(size), uint32(size) };
    argb.reserve(2 + size_t(size) * size_t(size));
    for (size_t i = 0; i < size_t(size) * size_t(size); i++) {
        rgb_color color = PaletteColor(indices[i]);
        argb.push_back(
            uint32(color.alpha) << 24 | uint32(color.red) << 16 | uint32(color.green) << 8 | color.blue);
    }
    return argb;
}
