#include <IconUtils.h>

namespace {

const int kCubeLevels = 6;
const int kCubeSize = kCubeLevels * kCubeLevels * kCubeLevels;
const int kGreys = B_TRANSPARENT_INDEX - kCubeSize;

} // namespace

rgb_color PaletteColor(uint8 index)
{
    if (index == B_TRANSPARENT_INDEX)
        return make_color(0, 0, 0, 0);
    if (index < kCubeSize) {
        const uint8 step = 255 / (kCubeLevels - 1);
        return make_color(uint8(index / 36 * step), uint8(index / 6 % 6 * step), uint8(index % 6 * step));
    }
    // The middle of each of kGreys equal slices of 0-255: evenly spaced, and none of them one of the cube's
    // own six greys.
    const int slice = index - kCubeSize;
    const uint8 grey = uint8(((2 * slice + 1) * 255 + kGreys) / (2 * kGreys));
    return make_color(grey, grey, grey);
}
