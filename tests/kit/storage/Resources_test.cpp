// BResources reading executables, and listres on them: real ELF files made here, 32- and 64-bit.

#include "StorageFixtures.h"

#include <Resources.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

const char* kDescription = "resource 'MIMS' 1 \"BEOS:APP_SIG\"\n    string \"application/x-test\"\n"
                           "resource 'ICON' 101 \"BEOS:L:STD_ICON\"\nicon 1\n    2A\nend\n";

// Uses EXPECT because gtest's ASSERT macros need a function that returns void. After a failed run
// the caller still gets a vector, empty if there is no archive to read.
std::vector<uint8> CompiledArchive(const ScratchFolder& folder)
{
    std::string archive = folder.Path("test.kres");
    ToolRun run = RunTool("kelvane-rc", { folder.Write("test.rdef", kDescription), "-o", archive });
    EXPECT_EQ(run.status, 0) << run.err;
    return ReadBytes(archive);
}

// A minimal executable: an ELF header, the given sections' data, their names, and the section table.
class ElfBuilder {
public:
    explicit ElfBuilder(bool is64)
        : f64(is64)
    {
    }

    void AddSection(const std::string& name, const std::vector<uint8>& data, uint32 type = 1 /* PROGBITS */)
    {
        fSections.push_back({ name, data, type });
    }

    // Lays the file out front to back: a blank header, the sections' data, their names, then the
    // section table. The header fields about the table come last, once its offset is known.
    // Nothing is padded, so in a 64-bit file from Executable the .text byte is at 64 and the
    // archive starts at 65, unaligned.
    std::vector<uint8> Build() const
    {
        const size_t headerSize = f64 ? 64 : 52, entrySize = f64 ? 64 : 40;
        std::vector<uint8> out(headerSize, 0);
        // Byte 4 is the class, 2 for 64-bit and 1 for 32-bit. Byte 5 is the byte order, 1 for
        // little-endian; a test below sets it to 2 to get a big-endian file.
        const uint8 ident[] = { 0x7F, 'E', 'L', 'F', uint8(f64 ? 2 : 1), 1, 1 };
        memcpy(out.data(), ident, sizeof ident);
        Put(out, 16, 2, 2); // executable
        Put(out, 18, 2, f64 ? 0x3E : 3);
        Put(out, 20, 4, 1);

        // Offset 0 must hold the empty name, which the null section uses. With the two sections of
        // Executable, .text lands at 1, kit_resources at 7 and .shstrtab at 21.
        std::string names(1, '\0');
        std::vector<std::pair<size_t, size_t>> placed; // offset, name offset
        for (const Section& section : fSections) {
            // Both offsets have to be taken before the appends below move the ends of out and
            // names.
            placed.push_back({ out.size(), names.size() });
            out.insert(out.end(), section.data.begin(), section.data.end());
            names += section.name + '\0';
        }
        size_t namesName = names.size();
        names += std::string(".shstrtab") + '\0';
        size_t namesOffset = out.size();
        out.insert(out.end(), names.begin(), names.end());

        size_t table = out.size();
        // Two more than the sections added: the null entry that ELF wants at index 0, and
        // .shstrtab at the end. The resize fills with zeros, which completes the null entry and
        // every field that PutSection leaves alone.
        size_t count = fSections.size() + 2;
        out.resize(table + count * entrySize, 0);
        for (size_t i = 0; i < fSections.size(); i++)
            PutSection(out, table + (i + 1) * entrySize, placed[i].second, fSections[i].type, placed[i].first,
                fSections[i].data.size());
        PutSection(
            out, table + (count - 1) * entrySize, namesName, 3 /* STRTAB */, namesOffset, names.size());

        Put(out, f64 ? 0x28 : 0x20, f64 ? 8 : 4, table);
        Put(out, f64 ? 0x34 : 0x28, 2, headerSize);
        Put(out, f64 ? 0x3A : 0x2E, 2, entrySize);
        Put(out, f64 ? 0x3C : 0x30, 2, count);
        Put(out, f64 ? 0x3E : 0x32, 2, count - 1);
        return out;
    }

private:
    struct Section {
        std::string name;
        std::vector<uint8> data;
        uint32 type;
    };

    // Writes value low byte first over bytes that already exist, so out must be at least at +
    // width long. Put(out, 18, 2, 0x3E) writes 3E 00.
    static void Put(std::vector<uint8>& out, size_t at, size_t width, uint64 value)
    {
        for (size_t i = 0; i < width; i++)
            out[at + i] = uint8(value >> (8 * i));
    }

    // Name and type sit at the same place in both classes. Offset and size take 8 bytes in a
    // 64-bit entry and 4 in a 32-bit one, so their places differ.
    void PutSection(
        std::vector<uint8>& out, size_t at, size_t name, uint32 type, size_t offset, size_t size) const
    {
        Put(out, at, 4, name);
        Put(out, at + 4, 4, type);
        Put(out, at + (f64 ? 0x18 : 0x10), f64 ? 8 : 4, offset);
        Put(out, at + (f64 ? 0x20 : 0x14), f64 ? 8 : 4, size);
    }

    bool f64;
    std::vector<Section> fSections;
};

// With .text ahead of it, kit_resources is never the first section, so a reader that went by
// position would get the wrong bytes.
std::vector<uint8> Executable(bool is64, const std::vector<uint8>& archive)
{
    ElfBuilder builder(is64);
    builder.AddSection(".text", { 0xC3 });
    builder.AddSection("kit_resources", archive);
    return builder.Build();
}

} // namespace

// Holds only while the test binary carries no resources of its own, as does the /proc/self/exe
// case below. The last check compares addresses: repeated calls must give the same object.
TEST(Resources, ProgramWithoutResourcesHasAnEmptySet)
{
    const BResources& own = BResources::Application();
    EXPECT_EQ(own.CountResources(), 0);
    size_t size = 0;
    EXPECT_EQ(own.LoadResource(FourCC("MIMS"), 1, &size), nullptr);
    EXPECT_EQ(&own, &BResources::Application());
}

TEST(Resources, ReadsTheSectionOfThirtyTwoAndSixtyFourBitExecutables)
{
    ScratchFolder folder;
    std::vector<uint8> archive = CompiledArchive(folder);
    for (bool is64 : { false, true }) {
        std::string path = folder.Write(is64 ? "elf64" : "elf32", Executable(is64, archive));
        BResources resources;
        std::string error;
        ASSERT_EQ(resources.SetTo(path.c_str(), &error), B_OK) << error;
        ASSERT_EQ(resources.CountResources(), 2) << path;
        size_t size = 0;
        const void* signature = resources.LoadResource(FourCC("MIMS"), "BEOS:APP_SIG", &size);
        ASSERT_NE(signature, nullptr);
        EXPECT_EQ(
            std::string(static_cast<const char*>(signature), size), std::string("application/x-test", 19));
        const void* icon = resources.LoadResource(FourCC("ICON"), 101, &size);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(size, 1u);
        EXPECT_EQ(*static_cast<const uint8*>(icon), 0x2A);
    }
}

TEST(Resources, SetToFailsClearlyAndLeavesTheObjectEmpty)
{
    ScratchFolder folder;
    std::vector<uint8> archive = CompiledArchive(folder);
    ElfBuilder bare(true);
    bare.AddSection(".text", { 0xC3 });
    std::vector<uint8> bigEndian = Executable(true, archive);
    bigEndian[5] = 2;
    // A 32-bit file, because that is the class in which Build stores the table offset at 0x20; a
    // 64-bit file has it at 0x28.
    std::vector<uint8> damagedTable = Executable(false, archive);
    damagedTable[0x20] = 0xF0; // the section table now starts past the end
    std::vector<uint8> bareBytes = bare.Build();
    // 40 bytes keep the identity bytes whole but fall short of the 64-byte header.
    std::vector<uint8> truncated(bareBytes.begin(), bareBytes.begin() + 40);
    // The section entry records the shortened size, so the ELF structure is intact and only the
    // archive inside it is cut.
    std::vector<uint8> damagedArchive
        = Executable(true, std::vector<uint8>(archive.begin(), archive.end() - 1));

    struct Case {
        const char* why;
        std::string path;
        status_t status;
        std::string reason;
    };
    // A system error comes back as a negated errno value. Path("") names the scratch folder
    // itself, with a slash at the end.
    const Case cases[] = {
        { "missing file", folder.Path("nothing"), -ENOENT, "cannot read: No such file or directory" },
        { "folder", folder.Path(""), B_BAD_TYPE, "not an executable (not a regular file)" },
        { "text", folder.Write("text", "#!/bin/sh\necho hello\n"), B_BAD_TYPE,
            "not an executable (no ELF header)" },
        { "empty file", folder.Write("empty", ""), B_BAD_TYPE, "not an executable (no ELF header)" },
        { "archive, not an executable", folder.Write("archive", archive), B_BAD_TYPE,
            "not an executable (no ELF header)" },
        { "big-endian", folder.Write("big", bigEndian), B_BAD_TYPE,
            "a big-endian ELF file, which is not supported" },
        { "truncated header", folder.Write("short", truncated), B_BAD_VALUE, "truncated ELF header" },
        { "damaged section table", folder.Write("table", damagedTable), B_BAD_VALUE,
            "damaged ELF section table" },
        { "without resources", folder.Write("bare", bareBytes), B_NAME_NOT_FOUND, "carries no resources" },
        { "this test, which has none", "/proc/self/exe", B_NAME_NOT_FOUND, "carries no resources" },
        { "damaged archive", folder.Write("damaged", damagedArchive), B_BAD_VALUE,
            "resource archive is truncated in entry 1" },
    };
    for (const Case& c : cases) {
        // Loads a good file first, so the count of 0 at the end proves that a failed SetTo drops
        // the earlier resources.
        BResources resources;
        std::vector<uint8> good = Executable(true, archive);
        ASSERT_EQ(resources.SetTo(folder.Write("good", good).c_str()), B_OK);
        std::string error;
        EXPECT_EQ(resources.SetTo(c.path.c_str(), &error), c.status) << c.why;
        EXPECT_EQ(error, c.path + ": " + c.reason) << c.why;
        EXPECT_EQ(resources.CountResources(), 0) << c.why;
    }
}

TEST(Resources, RejectsEveryTruncationAndStrayBytesOfAnArchive)
{
    ScratchFolder folder;
    std::vector<uint8> archive = CompiledArchive(folder);
    // With an empty archive the loop below would check nothing, and the patched bytes further down
    // would be written out of bounds.
    ASSERT_FALSE(archive.empty());
    BResources resources;
    for (size_t size = 0; size < archive.size(); size++)
        EXPECT_EQ(resources.SetToArchive(archive.data(), size), B_BAD_VALUE) << size;

    struct Case {
        const char* why;
        size_t at;
        uint8 value;
        const char* error;
    };
    // Each case changes one byte. The real count, at offset 8, is 2: a 3 sends the reader after an
    // entry 2 that isn't there, and a 1 leaves the second entry over. 12 + 8 + 3 is the top byte
    // of the first entry's name length, stored low byte first, so 0x80 makes the length at least
    // 2147483648.
    const Case cases[] = {
        { "bad magic", 0, 'X', "not a resource archive (bad magic)" },
        { "unknown version", 4, 2, "unsupported resource archive version 2" },
        { "count too large", 8, 3, "resource archive is truncated in entry 2" },
        { "count too small", 8, 1, nullptr },
        { "huge name length", 12 + 8 + 3, 0x80, "resource archive is truncated in entry 0" },
    };
    for (const Case& c : cases) {
        std::vector<uint8> damaged = archive;
        damaged[c.at] = c.value;
        std::string error;
        EXPECT_EQ(resources.SetToArchive(damaged.data(), damaged.size(), &error), B_BAD_VALUE) << c.why;
        if (c.error) {
            EXPECT_EQ(error, c.error) << c.why;
        }
        // Entries read before the fault must not remain: "count too large" fails only after two
        // whole entries.
        EXPECT_EQ(resources.CountResources(), 0) << c.why;
    }
    std::vector<uint8> longer = archive;
    longer.push_back(0);
    std::string error;
    EXPECT_EQ(resources.SetToArchive(longer.data(), longer.size(), &error), B_BAD_VALUE);
    EXPECT_EQ(error, "resource archive has 1 stray bytes after its last entry");
}

TEST(Listres, PrintsOneLinePerResource)
{
    ScratchFolder folder;
    std::string path = folder.Write("elf64", Executable(true, CompiledArchive(folder)));
    ToolRun run = RunTool("listres", { path });
    EXPECT_EQ(run.status, 0) << run.err;
    // Type, id, size in bytes and name, in archive order. The 19 includes the string's closing
    // NUL.
    EXPECT_EQ(run.out, "'MIMS' 1 19 BEOS:APP_SIG\n'ICON' 101 1 BEOS:L:STD_ICON\n");
    EXPECT_EQ(run.err, "");
}

TEST(Listres, FailsWithOneClearLine)
{
    ScratchFolder folder;
    ElfBuilder bare(false);
    bare.AddSection(".text", { 0xC3 });
    struct Case {
        const char* why;
        std::string path;
        std::string reason;
    };
    // The reasons are worded as in the SetTo test above; listres puts its own name in front and
    // keeps stdout empty.
    const Case cases[] = {
        { "no resources", folder.Write("bare", bare.Build()), "carries no resources" },
        { "not an executable", folder.Write("text", "hello\n"), "not an executable (no ELF header)" },
        { "unreadable", folder.Path("missing"), "cannot read: No such file or directory" },
    };
    for (const Case& c : cases) {
        ToolRun run = RunTool("listres", { c.path });
        EXPECT_EQ(run.status, 1) << c.why;
        EXPECT_EQ(run.out, "") << c.why;
        EXPECT_EQ(run.err, "listres: " + c.path + ": " + c.reason + "\n") << c.why;
    }
    ToolRun usage = RunTool("listres", {});
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.err, "usage: listres FILE\n");
}
