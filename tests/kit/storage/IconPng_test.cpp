// kelvane-icons, run as the build runs it: the hicolor PNGs from a resource archive's icons.

#include "StorageFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Describes one square icon as text for the resource compiler: a header with id 101, the side
// length, then one line per row. The pixel is a palette index in two hex digits, so a 16 x 16 icon
// has 16 lines of 32 digits.
std::string IconBlock(const char* type, int size, const char* pixel)
{
    std::string text = std::string("resource '") + type + "' 101\nicon " + std::to_string(size) + "\n";
    for (int row = 0; row < size; row++) {
        for (int column = 0; column < size; column++)
            text += pixel;
        text += "\n";
    }
    return text + "end\n";
}

// File names are fixed, so a second call in the same folder replaces the first archive. A failed
// compile is recorded, and the path is returned all the same.
std::string Archive(const ScratchFolder& folder, const std::string& description)
{
    std::string archive = folder.Path("icons.kres");
    ToolRun run = RunTool("kelvane-rc", { folder.Write("icons.rdef", description), "-o", archive });
    EXPECT_EQ(run.status, 0) << run.err;
    return archive;
}

uint32 BigEndian(const std::vector<uint8>& bytes, size_t at)
{
    // Widened before shifting, as a top byte of 0x80 or more would overflow a signed int. Bytes 00
    // 00 00 80 give 128.
    return uint32(bytes[at]) << 24 | uint32(bytes[at + 1]) << 16 | uint32(bytes[at + 2]) << 8 | bytes[at + 3];
}

// The application's four icons, each filled with one palette index.
std::string AllIcons()
{
    return IconBlock("ICN4", 128, "B4") + IconBlock("ICN2", 64, "6C") + IconBlock("ICON", 32, "2B")
        + IconBlock("MICN", 16, "FF");
}

} // namespace

TEST(IconPng, WritesEveryHicolorSizeAsRGBA)
{
    ScratchFolder folder;
    std::string archive = Archive(folder, AllIcons());
    ToolRun run = RunTool("kelvane-icons", { archive, folder.Path("hicolor"), "app" });
    ASSERT_EQ(run.status, 0) << run.err;
    // 48 has no source icon of its own, so the tool has to make it from another size.
    for (uint32 size : { 16u, 32u, 48u, 64u, 128u }) {
        std::string name = std::to_string(size) + "x" + std::to_string(size);
        std::vector<uint8> png = ReadBytes(folder.Path("hicolor/" + name + "/apps/app.png"));
        // The 8-byte signature and the 25-byte IHDR chunk make 33, which covers every offset read
        // below.
        ASSERT_GT(png.size(), 33u) << name;
        EXPECT_EQ(memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0) << name;
        EXPECT_EQ(memcmp(&png[12], "IHDR", 4), 0) << name;
        EXPECT_EQ(BigEndian(png, 16), size) << name;
        EXPECT_EQ(BigEndian(png, 20), size) << name;
        EXPECT_EQ(png[24], 8) << name; // bits per channel
        EXPECT_EQ(png[25], 6) << name; // RGBA
    }
}

TEST(IconPng, FailsClearlyWithoutEveryIcon)
{
    ScratchFolder folder;
    std::string all = AllIcons();
    // 'MICN' comes last in AllIcons, so cutting at its header leaves three whole resources.
    std::string withoutMini = Archive(folder, all.substr(0, all.find("resource 'MICN'")));
    ToolRun run = RunTool("kelvane-icons", { withoutMini, folder.Path("hicolor"), "app" });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "kelvane-icons: the archive has no 16 x 16 'MICN' 101 icon\n");

    ToolRun damaged = RunTool("kelvane-icons", { folder.Write("bad.kres", "KRES"), folder.Path("x"), "app" });
    EXPECT_EQ(damaged.status, 1);
    EXPECT_EQ(
        damaged.err, "kelvane-icons: " + folder.Path("bad.kres") + ": not a resource archive (bad magic)\n");
}
