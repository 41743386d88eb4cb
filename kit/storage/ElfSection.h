#pragma once

// Finds one named section in an ELF file (32- or 64-bit, little-endian) by its section headers.

#include <SupportDefs.h>

#include <string>
#include <vector>

namespace kit {

// B_OK with the section's bytes in `contents`, which stay empty for a sound ELF file without it; otherwise
// the reason in `error` and the status: the system's error when the file can't be read, B_BAD_TYPE when it
// isn't a supported ELF file, B_BAD_VALUE when it is damaged.
status_t ReadElfSection(
    const char* path, const char* sectionName, std::vector<uint8>* contents, std::string* error);

} // namespace kit
