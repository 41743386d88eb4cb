#pragma once

// The binary resource archive: what the resource compiler writes and BResources reads.
//
// All integers are little-endian; there is no padding anywhere.
//
//   offset  size  field
//   0       4     magic "KRES"
//   4       4     version, 1
//   8       4     number of entries
//   12      ...   the entries, back to back, each:
//                   4  type code ('MIMS' is 0x4D494D53)
//                   4  id, signed
//                   4  name length in bytes (the name carries no NUL)
//                   4  data size in bytes
//                   .  name, then data
//
// Nothing may follow the last entry. Type and id together are unique within an archive.
//
// The archive is carried by an executable as the contents of its ELF section "kit_resources".

#include <SupportDefs.h>

#include <string>
#include <vector>

namespace kit {

inline constexpr char kResourceArchiveMagic[4] = { 'K', 'R', 'E', 'S' };
inline constexpr uint32 kResourceArchiveVersion = 1;
inline constexpr const char* kResourceSectionName = "kit_resources";

struct ResourceEntry {
    uint32 type = 0;
    int32 id = 0;
    std::string name;
    std::vector<uint8> data;
};

std::vector<uint8> WriteResourceArchive(const std::vector<ResourceEntry>& entries);

// Where one entry of an archive lies, as found by ReadResourceArchive.
struct ResourceSpan {
    uint32 type;
    int32 id;
    std::string name;
    size_t offset; // of the data, from the start of the archive
    size_t size;
};

// Checks the whole archive before handing out anything: a truncated or damaged one yields false and a
// description in `error`, never a span past its end.
bool ReadResourceArchive(
    const uint8* data, size_t size, std::vector<ResourceSpan>* spans, std::string* error);

// "'MIMS'" for 0x4D494D53; bytes that aren't printable are shown as '.'.
std::string TypeCodeString(uint32 type);

} // namespace kit
