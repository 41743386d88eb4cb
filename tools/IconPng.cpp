// kelvane-icons: writes a program's icons as the PNG files desktops look for, from its resource archive.
//
//     kelvane-icons ARCHIVE FOLDER NAME
//
// makes FOLDER/SIZExSIZE/apps/NAME.png from each of the application's icons (kit/private/IconResources.h:
// 16, 32, 64 and 128), and FOLDER/48x48/apps/NAME.png from the 32 × 32 one scaled by 1.5.

#include "IconResources.h"
#include "ResourceArchive.h"

#include <IconUtils.h>
#include <Resources.h>

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Straight (not premultiplied) RGBA, rows from the top.
struct Image {
    // Width and height alike; rgba holds size × size × 4 bytes, which Halve and WritePng index
    // without checking.
    int size = 0;
    std::vector<uint8> rgba;
};

// Reads size × size bytes from indices with no length to check against, so the caller must vouch
// for them: LoadIcon has compared the length, and Scale3x returns 96 × 96 for a 32 icon.
Image FromIndices(const uint8* indices, int size)
{
    Image image { size, {} };
    for (int i = 0; i < size * size; i++) {
        rgb_color color = PaletteColor(indices[i]);
        image.rgba.insert(image.rgba.end(), { color.red, color.green, color.blue, color.alpha });
    }
    return image;
}

// Scale3x: each pixel becomes 3 × 3, taking a neighbour's index where two neighbours meet along a diagonal
// edge, so that slopes stay slopes instead of turning into stairs of big blocks.
std::vector<uint8> Scale3x(const uint8* in, int size)
{
    // Outside the image the nearest edge pixel stands in, so border pixels need no special case.
    auto at = [&](int x, int y) {
        x = std::clamp(x, 0, size - 1);
        y = std::clamp(y, 0, size - 1);
        return in[y * size + x];
    };
    const int outSize = size * 3;
    std::vector<uint8> out(size_t(outSize) * outSize);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            // The neighbourhood is lettered row by row, with e the pixel being enlarged.
            uint8 a = at(x - 1, y - 1), b = at(x, y - 1), c = at(x + 1, y - 1);
            uint8 d = at(x - 1, y), e = at(x, y), f = at(x + 1, y);
            uint8 g = at(x - 1, y + 1), h = at(x, y + 1), i = at(x + 1, y + 1);
            // A corner changes only if the two sides touching it are equal and each differs from
            // the side opposite it. With d = b = 5 and h = f = e = 2, only topLeft holds and that
            // corner becomes 5. In a flat area d equals h too, so nothing changes. Indices are
            // only compared and copied, never mixed, so no new colour can appear.
            bool topLeft = d == b && d != h && b != f;
            bool topRight = b == f && b != d && f != h;
            bool bottomLeft = d == h && d != b && h != f;
            bool bottomRight = h == f && h != b && f != d;
            // The middle of a side takes the neighbour's index if a corner next to it was set and
            // e differs from the diagonal pixel at the other end. In the example above, the top
            // middle becomes 5 if c is 5 but stays 2 if c is 2.
            const uint8 block[9] = {
                topLeft ? d : e,
                (topLeft && e != c) || (topRight && e != a) ? b : e,
                topRight ? f : e,
                (topLeft && e != g) || (bottomLeft && e != a) ? d : e,
                e,
                (topRight && e != i) || (bottomRight && e != c) ? f : e,
                bottomLeft ? d : e,
                (bottomLeft && e != i) || (bottomRight && e != g) ? h : e,
                bottomRight ? f : e,
            };
            for (int row = 0; row < 3; row++)
                memcpy(&out[size_t(y * 3 + row) * outSize + x * 3], block + row * 3, 3);
        }
    }
    return out;
}

// Halves the image by averaging each 2 × 2 block, weighting colour by alpha so that transparent pixels
// don't darken the edges.
Image Halve(const Image& in)
{
    // An odd size would lose its last row and column; 96 gives 48.
    Image out { in.size / 2, {} };
    for (int y = 0; y < out.size; y++) {
        for (int x = 0; x < out.size; x++) {
            unsigned sum[4] = {};
            for (int dy = 0; dy < 2; dy++) {
                for (int dx = 0; dx < 2; dx++) {
                    const uint8* p = &in.rgba[(size_t(y * 2 + dy) * in.size + x * 2 + dx) * 4];
                    // One opaque pixel of value 200 beside three transparent ones sums to 200 ×
                    // 255 = 51000 with an alpha sum of 255, so the colour stays 200 while alpha
                    // becomes (255 + 2) / 4 = 64.
                    for (int channel = 0; channel < 3; channel++)
                        sum[channel] += p[channel] * p[3];
                    sum[3] += p[3];
                }
            }
            // Adding half the divisor rounds to nearest. A fully transparent block has no weight
            // to divide by and becomes 0.
            for (int channel = 0; channel < 3; channel++)
                out.rgba.push_back(uint8(sum[3] ? (sum[channel] + sum[3] / 2) / sum[3] : 0));
            out.rgba.push_back(uint8((sum[3] + 2) / 4));
        }
    }
    return out;
}

// Returns true only once the whole image is written and the file closed; after a later failure the
// partial file is removed.
bool WritePng(const std::string& path, const Image& image)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) {
        fprintf(stderr, "kelvane-icons: cannot write %s: %s\n", path.c_str(), strerror(errno));
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = false;
    // libpng reports an error by jumping back here with a nonzero value, which skips the block.
    // written is set only after the last libpng call in it, so it is still false after a jump.
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, image.size, image.size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
            PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < image.size; y++)
            png_write_row(png, &image.rgba[size_t(y) * image.size * 4]);
        png_write_end(png, nullptr);
        written = true;
    }
    // Reached on success and failure alike; it accepts a null png or info.
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only now, so a full disk can first show up here.
    if (fclose(file) != 0)
        written = false;
    if (!written) {
        fprintf(stderr, "kelvane-icons: cannot write %s\n", path.c_str());
        remove(path.c_str());
    }
    return written;
}

// The callers don't free the result; main keeps resources alive until the last icon is written.
const uint8* LoadIcon(const BResources& resources, const kit::IconResource& icon)
{
    size_t length = 0;
    const void* data = resources.LoadResource(icon.type, kit::kApplicationIconId, &length);
    // One byte per pixel, so a 32 icon must be exactly 1024 bytes; the later steps read that many
    // unchecked.
    if (data == nullptr || length != size_t(icon.size) * size_t(icon.size)) {
        fprintf(stderr, "kelvane-icons: the archive has no %d x %d %s %d icon\n", int(icon.size),
            int(icon.size), kit::TypeCodeString(icon.type).c_str(), int(kit::kApplicationIconId));
        return nullptr;
    }
    return static_cast<const uint8*>(data);
}

bool WriteIcon(const std::string& folder, int size, const std::string& name, const Image& image)
{
    std::string dir = folder + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
    std::error_code error;
    // Folders that already exist are no error, so a second run passes.
    std::filesystem::create_directories(dir, error);
    if (error) {
        fprintf(stderr, "kelvane-icons: cannot make %s: %s\n", dir.c_str(), error.message().c_str());
        return false;
    }
    return WritePng(dir + "/" + name + ".png", image);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: kelvane-icons ARCHIVE FOLDER NAME\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        fprintf(stderr, "kelvane-icons: cannot read %s: %s\n", argv[1], strerror(errno));
        return 1;
    }
    // The extra parentheses keep this from being parsed as a function declaration. Stream buffer
    // iterators don't skip whitespace, so binary bytes arrive unchanged.
    std::vector<uint8> archive((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    BResources resources;
    std::string error;
    if (resources.SetToArchive(archive.data(), archive.size(), &error) != B_OK) {
        fprintf(stderr, "kelvane-icons: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // All of them or none: a missing one fails before anything is written.
    std::vector<const uint8*> icons;
    // icons keeps the order of kApplicationIcons, so that one index serves both below.
    for (const kit::IconResource& icon : kit::kApplicationIcons) {
        icons.push_back(LoadIcon(resources, icon));
        if (icons.back() == nullptr)
            return 1;
    }
    for (size_t i = 0; i < icons.size(); i++) {
        const int size = kit::kApplicationIcons[i].size;
        if (!WriteIcon(argv[2], size, argv[3], FromIndices(icons[i], size)))
            return 1;
        // 48 is the one size desktops ask for that isn't drawn; it is made from the 32, the nearest below.
        if (size == 32) {
            // 1.5 is reached in whole steps: 32 × 3 = 96, then 96 / 2 = 48. Scaling up comes
            // before the palette lookup because Scale3x compares indices.
            std::vector<uint8> tripled = Scale3x(icons[i], 32);
            if (!WriteIcon(argv[2], 48, argv[3], Halve(FromIndices(tripled.data(), 96))))
                return 1;
        }
    }
    return 0;
}
