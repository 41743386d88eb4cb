// kelvane-rc, run as the build runs it: description in, archive and carrier source out.

#include "StorageFixtures.h"

#include <Resources.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A raw string, so the backslashes in the 'CSTR' text reach the tool untouched and the tool does
// the unescaping. It covers comments, a negative id, a resource without a name, and icon rows with
// or without spaces, in either letter case. The round-trip table lists the same entries in the
// same order, so change both together.
const char* kDescription = R"(# every kind of data
resource 'MIMS' 1 "BEOS:APP_SIG"
    string "application/x-test"   # a comment after a statement

resource 'MIMS' 2 "BEOS:TYPE"
    string ""
resource 'APPV' 1 "BEOS:APP_VERSION"
    zeros 680
resource 'APPF' 1 "BEOS:APP_FLAGS"
    int32 0
resource 'LONG' -7
    int32 -2
    int32 0x11223344
resource 'CSTR' 3 "escapes"
    string "a\"b\\c\n\x7F\0"
resource 'ICON' 101 "BEOS:L:STD_ICON"
icon 2
    00 FF
    d7ab
end
)";

// The outcome of one run. The two paths are filled in even when the tool fails, so check
// run.status before reading the files.
struct Compiled {
    ToolRun run;
    std::string archive;
    std::string carrier;
};

// File names are fixed, so a second call in the same folder overwrites the first description. The
// status is returned unchecked because the table of mistakes expects failures.
Compiled Compile(const ScratchFolder& folder, const std::string& description)
{
    Compiled compiled;
    std::string input = folder.Write("test.rdef", description);
    compiled.archive = folder.Path("test.kres");
    compiled.carrier = folder.Path("test_resources.c");
    compiled.run = RunTool("kelvane-rc", { input, "-o", compiled.archive, "-s", compiled.carrier });
    return compiled;
}

// Puts the first character in the top byte: "MIMS" gives 0x4D494D53. The text needs at least four
// characters. The uint8 casts come first so that a character above 0x7F can't sign-extend into the
// higher bytes.
uint32 TypeCode(const char* text)
{
    return uint32(uint8(text[0])) << 24 | uint32(uint8(text[1])) << 16 | uint32(uint8(text[2])) << 8
        | uint8(text[3]);
}

// Copies by size, not up to a NUL, so zero bytes take part in the comparison. "(none)" keeps a
// failed lookup apart from an empty resource.
std::string Bytes(const BResources& resources, uint32 type, int32 id)
{
    size_t size = 0;
    const void* data = resources.LoadResource(type, id, &size);
    return data ? std::string(static_cast<const char*>(data), size) : "(none)";
}

} // namespace

TEST(ResourceCompiler, RoundTripFindsEveryResourceByTypeIdAndName)
{
    ScratchFolder folder;
    Compiled compiled = Compile(folder, kDescription);
    ASSERT_EQ(compiled.run.status, 0) << compiled.run.err;
    EXPECT_EQ(compiled.run.err, "");
    std::vector<uint8> archive = ReadBytes(compiled.archive);
    BResources resources;
    std::string error;
    ASSERT_EQ(resources.SetToArchive(archive.data(), archive.size(), &error), B_OK) << error;

    struct Case {
        const char* type;
        int32 id;
        const char* name;
        size_t size;
    };
    // Strings count their closing NUL: the 18 characters of application/x-test make 19, and the
    // empty string makes 1. 'LONG' holds two 4-byte values, so 8. The 'CSTR' text unescapes to 8
    // bytes, the written \0 among them, and the closing NUL makes 9. A 2 by 2 icon takes one byte
    // per pixel, so 4.
    const Case cases[] = {
        { "MIMS", 1, "BEOS:APP_SIG", 19 },
        { "MIMS", 2, "BEOS:TYPE", 1 },
        { "APPV", 1, "BEOS:APP_VERSION", 680 },
        { "APPF", 1, "BEOS:APP_FLAGS", 4 },
        { "LONG", -7, "", 8 },
        { "CSTR", 3, "escapes", 9 },
        { "ICON", 101, "BEOS:L:STD_ICON", 4 },
    };
    // The loop goes by position, so the counts must agree first. Matching positions then show that
    // the archive keeps the description's order.
    ASSERT_EQ(resources.CountResources(), int32(std::size(cases)));
    for (int32 i = 0; i < int32(std::size(cases)); i++) {
        const Case& c = cases[i];
        uint32 type = TypeCode(c.type);
        resource_info info;
        ASSERT_TRUE(resources.GetResourceInfo(i, &info));
        EXPECT_EQ(info.type, type) << c.type;
        EXPECT_EQ(info.id, c.id) << c.type;
        EXPECT_EQ(info.name, c.name) << c.type;
        EXPECT_EQ(info.size, c.size) << c.type;
        size_t byId = 0, byName = 0;
        const void* found = resources.LoadResource(type, c.id, &byId);
        EXPECT_NE(found, nullptr) << c.type << " " << c.id;
        EXPECT_EQ(byId, c.size) << c.type << " " << c.id;
        // 'LONG' has no name to look up. For the others, both lookups must give the same pointer,
        // not just equal bytes.
        if (*c.name != '\0') {
            EXPECT_EQ(resources.LoadResource(type, c.name, &byName), found) << c.name;
            EXPECT_EQ(byName, c.size) << c.name;
        }
    }

    // The length is explicit because a std::string made from a bare literal stops at the first
    // NUL; 19 takes in the literal's own terminator.
    EXPECT_EQ(Bytes(resources, FourCC("MIMS"), 1), std::string("application/x-test", 19));
    EXPECT_EQ(Bytes(resources, FourCC("MIMS"), 2), std::string(1, '\0'));
    EXPECT_EQ(Bytes(resources, FourCC("APPV"), 1), std::string(680, '\0'));
    EXPECT_EQ(Bytes(resources, FourCC("APPF"), 1), std::string(4, '\0'));
    // Low byte first: -2 is FE FF FF FF, and 0x11223344 is 44 33 22 11.
    EXPECT_EQ(Bytes(resources, FourCC("LONG"), -7), std::string("\xFE\xFF\xFF\xFF\x44\x33\x22\x11", 8));
    EXPECT_EQ(Bytes(resources, FourCC("CSTR"), 3), std::string("a\"b\\c\n\x7F\0\0", 9));
    EXPECT_EQ(Bytes(resources, FourCC("ICON"), 101), std::string("\x00\xFF\xD7\xAB", 4));
}

TEST(ResourceCompiler, LookupsThatMatchNothingGiveNull)
{
    ScratchFolder folder;
    Compiled compiled = Compile(folder, kDescription);
    ASSERT_EQ(compiled.run.status, 0) << compiled.run.err;
    std::vector<uint8> archive = ReadBytes(compiled.archive);
    BResources resources;
    ASSERT_EQ(resources.SetToArchive(archive.data(), archive.size()), B_OK);

    size_t size = 12345;
    // A match needs the type as well as the id or name: id 101 exists under 'ICON' but not 'MICN',
    // and BEOS:APP_SIG belongs to 'MIMS', not 'APPF'. A null name is a plain miss.
    EXPECT_EQ(resources.LoadResource(FourCC("MIMS"), 3, &size), nullptr);
    EXPECT_EQ(resources.LoadResource(FourCC("MICN"), 101, &size), nullptr);
    EXPECT_EQ(resources.LoadResource(FourCC("ICON"), "BEOS:M:STD_ICON", &size), nullptr);
    EXPECT_EQ(resources.LoadResource(FourCC("APPF"), "BEOS:APP_SIG", &size), nullptr);
    EXPECT_EQ(resources.LoadResource(FourCC("MIMS"), static_cast<const char*>(nullptr), &size), nullptr);
    resource_info info;
    // Valid indexes run from 0 to the count less one, so with seven resources these calls pass -1
    // and 7, the nearest values outside.
    EXPECT_FALSE(resources.GetResourceInfo(-1, &info));
    EXPECT_FALSE(resources.GetResourceInfo(resources.CountResources(), &info));
}

TEST(ResourceCompiler, CarrierSourceIncludesTheArchiveInItsSection)
{
    ScratchFolder folder;
    Compiled compiled = Compile(folder, kDescription);
    ASSERT_EQ(compiled.run.status, 0) << compiled.run.err;
    std::vector<uint8> bytes = ReadBytes(compiled.carrier);
    std::string carrier(bytes.begin(), bytes.end());
    // The generated C holds these directives inside a string literal, so the file itself has a
    // backslash before each quote and the search text must include it.
    EXPECT_NE(carrier.find(".pushsection kit_resources,\\\"a\\\",@progbits"), std::string::npos) << carrier;
    // The assembler reads the .incbin file when the carrier is built, so this must be the path
    // given to -o.
    EXPECT_NE(carrier.find(".incbin \\\"" + compiled.archive + "\\\""), std::string::npos) << carrier;
}

TEST(ResourceCompiler, ReportsEachMistakeWithItsFileAndLine)
{
    const char* kHeader = "resource 'ICON' 1\n";
    struct Case {
        const char* why;
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        { "short icon row", std::string(kHeader) + "icon 2\n00FF\n00\nend\n",
            "4: icon row 2 has 2 hex digits, expected 4" },
        { "long icon row", std::string(kHeader) + "icon 2\n00FF00\n",
            "3: icon row 1 has 6 hex digits, expected 4" },
        { "bad hex", std::string(kHeader) + "icon 2\n00FF\n0G00\nend\n",
            "4: bad hex digit 'G' in icon row 2" },
        { "too few rows", std::string(kHeader) + "icon 2\n00FF\nend\n", "4: icon has 1 rows, expected 2" },
        { "too many rows", std::string(kHeader) + "icon 1\n00\n01\nend\n", "4: icon has more than 1 rows" },
        { "icon without end", std::string(kHeader) + "\nicon 1\n00\n", "3: icon has no 'end'" },
        { "icon too large", std::string(kHeader) + "icon 257\n",
            "2: icon size 257 is out of range 1 to 256" },
        { "unknown directive", std::string(kHeader) + "int32 1\nbytes 00\n", "3: unknown directive 'bytes'" },
        { "duplicate type and id", "resource 'MIMS' 1 \"a\"\nint32 1\n\nresource 'MIMS' 1 \"b\"\nint32 2\n",
            "4: duplicate resource 'MIMS' 1 (first at line 1)" },
        { "duplicate type and name", "resource 'MIMS' 1 \"a\"\nint32 1\nresource 'MIMS' 2 \"a\"\nint32 2\n",
            "3: duplicate name \"a\" for type 'MIMS' (first at line 1)" },
        { "same id, other type is fine, then a mistake",
            "resource 'MIMS' 1\nint32 1\nresource 'APPF' 1\nint32 0\nend\n", "5: 'end' without an icon" },
        { "data before any resource", "# nothing yet\nstring \"x\"\n", "2: 'string' before any 'resource'" },
        { "resource without data", "resource 'MIMS' 1\nresource 'MIMS' 2\nint32 1\n",
            "1: resource has no data" },
        { "last resource without data", "resource 'MIMS' 1\nint32 1\nresource 'MIMS' 2\n# empty\n",
            "3: resource has no data" },
        { "three-character type", "resource 'MIM' 1\n",
            "1: resource type must be four characters in single quotes, like 'ICON'" },
        { "unquoted type", "resource MIMS 1\n",
            "1: resource type must be four characters in single quotes, like 'ICON'" },
        { "unquoted name", "resource 'MIMS' 1 name\n", "1: resource name must be in double quotes" },
        { "bad id", "resource 'MIMS' one\n", "1: bad resource id 'one'" },
        { "id out of range", "resource 'MIMS' 2147483648\n",
            "1: resource id 2147483648 is out of range -2147483648 to 2147483647" },
        { "bad int32", std::string(kHeader) + "int32 12abc\n", "2: bad int32 value '12abc'" },
        { "int32 out of range", std::string(kHeader) + "int32 4294967296\n",
            "2: int32 value 4294967296 is out of range -2147483648 to 4294967295" },
        { "negative zeros", std::string(kHeader) + "zeros -1\n",
            "2: byte count -1 is out of range 0 to 16777216" },
        { "unterminated string", std::string(kHeader) + "string \"abc\n", "2: unterminated string" },
        { "unknown escape", std::string(kHeader) + "string \"a\\q\"\n", "2: unknown escape \\q" },
        { "short \\x", std::string(kHeader) + "string \"\\x4\"\n", "2: \\x needs two hex digits" },
        { "string without quotes", std::string(kHeader) + "string abc\n",
            "2: string needs its text in double quotes" },
        { "extra words", std::string(kHeader) + "zeros 4 4\n", "2: expected zeros COUNT" },
        { "missing argument", std::string(kHeader) + "int32\n", "2: expected int32 VALUE" },
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        Compiled compiled = Compile(folder, c.text);
        EXPECT_EQ(compiled.run.status, 1) << c.why;
        // All of stderr is compared, so a run must report one mistake and print nothing more.
        EXPECT_EQ(compiled.run.err, folder.Path("test.rdef") + ":" + c.error + "\n") << c.why;
    }
}

TEST(ResourceCompiler, AcceptsWindowsLineEndsAndSpacedIconRows)
{
    ScratchFolder folder;
    // The \r before each \n, the indent, the spaces between digit pairs and the comment after a
    // row must all drop out, leaving four bytes.
    Compiled compiled
        = Compile(folder, "resource 'ICON' 5 \"x\"\r\nicon 2\r\n  00 01  # top\r\n02 03\r\nend\r\n");
    ASSERT_EQ(compiled.run.status, 0) << compiled.run.err;
    std::vector<uint8> archive = ReadBytes(compiled.archive);
    BResources resources;
    ASSERT_EQ(resources.SetToArchive(archive.data(), archive.size()), B_OK);
    EXPECT_EQ(Bytes(resources, FourCC("ICON"), 5), std::string("\x00\x01\x02\x03", 4));
}

TEST(ResourceCompiler, FailsClearlyOnAMissingInputOrBadArguments)
{
    ScratchFolder folder;
    ToolRun missing = RunTool("kelvane-rc", { folder.Path("none.rdef"), "-o", folder.Path("out.kres") });
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(
        missing.err, "kelvane-rc: cannot read " + folder.Path("none.rdef") + ": No such file or directory\n");

    // The description is valid, so what fails is the output: its parent folder doesn't exist, and
    // the tool is not to create it.
    ToolRun unwritable = RunTool("kelvane-rc",
        { folder.Write("ok.rdef", "resource 'MIMS' 1\nint32 1\n"), "-o",
            folder.Path("no/such/folder.kres") });
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(unwritable.err,
        "kelvane-rc: cannot write " + folder.Path("no/such/folder.kres") + ": No such file or directory\n");

    // Uses the ok.rdef written in the step above, so only -o is missing. Bad arguments exit with
    // 2, a failed compile with 1.
    ToolRun noOutput = RunTool("kelvane-rc", { folder.Path("ok.rdef") });
    EXPECT_EQ(noOutput.status, 2);
    EXPECT_EQ(noOutput.err, "usage: kelvane-rc INPUT.rdef -o ARCHIVE [-s SOURCE.c]\n");
}
