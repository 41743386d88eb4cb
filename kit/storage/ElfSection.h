#pragma once

// Finds one named section in an ELF file (32- or 64-bit, little-endian) by its section headers.

#include <SupportDefs.h>

#include <string>
#include <vector>

namespace kit {

enum class ElfSectionResult {
    Found,
    Missing, // a sound ELF file without that section
    Failed, // unreadable, not ELF, or damaged; `error` says which
};

ElfSectionResult ReadElfSection(const char* path, const char* sectionName, std::vector<uint8>* contents,
    std::string* error);

} // namespace kit
