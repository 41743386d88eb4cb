/*
 * Extracts the bytes of one named section from an ELF file. ReadElfSection loads the file into
 * memory, checks the identification bytes and that the header is complete, then hands the bytes
 * and the field offsets for that class to an ElfFile. Its Find locates the section header table,
 * then the section holding the names, then compares names until one matches. Positions and sizes
 * taken from the file are checked against the buffer before they are followed, because the
 * low-level reads check nothing themselves.
 */
#include "ElfSection.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kit {

namespace {

// The few fields of the ELF and section headers needed here, at their offsets for each class.
struct ElfLayout {
    size_t sectionOffsetField, sectionEntrySizeField, sectionCountField, namesIndexField;
    size_t wordSize; // of addresses and offsets
    size_t minimumEntrySize;
    size_t nameField, typeField, offsetField, sizeField, linkField;
};

const ElfLayout kElf32 = { 0x20, 0x2E, 0x30, 0x32, 4, 40, 0x00, 0x04, 0x10, 0x14, 0x18 };
const ElfLayout kElf64 = { 0x28, 0x3A, 0x3C, 0x3E, 8, 64, 0x00, 0x04, 0x18, 0x20, 0x28 };

const uint32 kSectionTypeNoBits = 8;
const uint32 kExtendedIndex = 0xFFFF;

class ElfFile {
public:
    ElfFile(const std::vector<uint8>& bytes, const ElfLayout& layout)
        : fBytes(bytes)
        , fLayout(layout)
    {
    }

    // Subtracts instead of adding, so that an offset and length near the top of 64 bits cannot
    // wrap round and pass. In a file of 100 bytes, offset 90 passes with length 10 and fails with
    // 11.
    bool Has(uint64 offset, uint64 length) const
    {
        return offset <= fBytes.size() && length <= fBytes.size() - offset;
    }
    // Builds a little-endian number byte by byte, so the field needs no alignment and the host's
    // byte order doesn't matter: bytes 34 12 give 0x1234. The caller must already know that the
    // range lies inside the file.
    uint64 Read(uint64 offset, size_t width) const
    {
        uint64 value = 0;
        for (size_t i = 0; i < width; i++)
            value |= uint64(fBytes[offset + i]) << (8 * i);
        return value;
    }

    status_t Find(const char* sectionName, std::vector<uint8>* contents, std::string* error);

private:
    // Valid only after Find has set the table's offset and entry size, and for a section number
    // known to lie inside the table.
    uint64 Field(uint64 section, size_t field, size_t width) const
    {
        return Read(fTableOffset + section * fEntrySize + field, width);
    }
    uint64 Word(uint64 section, size_t field) const { return Field(section, field, fLayout.wordSize); }

    // Both are references, so the bytes and the layout must outlive this object.
    const std::vector<uint8>& fBytes;
    const ElfLayout& fLayout;
    uint64 fTableOffset = 0;
    uint64 fEntrySize = 0;
};

status_t ElfFile::Find(const char* sectionName, std::vector<uint8>* contents, std::string* error)
{
    const ElfLayout& l = fLayout;
    fTableOffset = Read(l.sectionOffsetField, l.wordSize);
    fEntrySize = Read(l.sectionEntrySizeField, 2);
    uint64 count = Read(l.sectionCountField, 2);
    uint64 namesIndex = Read(l.namesIndexField, 2);
    contents->clear();
    // A table offset of zero is how ELF says there are no section headers, so the section is
    // absent rather than the file damaged.
    if (fTableOffset == 0)
        return B_OK;
    // Larger entries are accepted, since the stride comes from the file. This also rules out a
    // division by zero below, and makes sure that section header 0 can be read for the extended
    // values.
    if (fEntrySize < l.minimumEntrySize || !Has(fTableOffset, fEntrySize)) {
        *error = "damaged ELF section table";
        return B_BAD_VALUE;
    }
    // Files with very many sections keep the real count and names index in the first section header.
    if (count == 0)
        count = Word(0, l.sizeField);
    if (namesIndex == kExtendedIndex)
        namesIndex = Field(0, l.linkField, 4);
    // Divides so that a huge count cannot overflow a product: with 320 bytes from the table to the
    // end of the file and entries of 64, at most 5 sections pass. A count still zero here fails
    // too, as no index is below it.
    if (count > (fBytes.size() - fTableOffset) / fEntrySize || namesIndex >= count) {
        *error = "damaged ELF section table";
        return B_BAD_VALUE;
    }
    uint64 namesOffset = Word(namesIndex, l.offsetField);
    uint64 namesSize = Word(namesIndex, l.sizeField);
    if (!Has(namesOffset, namesSize)) {
        *error = "damaged ELF section names";
        return B_BAD_VALUE;
    }
    size_t wanted = strlen(sectionName);
    for (uint64 section = 0; section < count; section++) {
        uint64 name = Field(section, l.nameField, 4);
        // The name needs its terminating NUL inside the table as well, hence wanted + 1 bytes
        // compared and more than wanted required. Comparing the NUL keeps "abc" from matching
        // "abcd". The first match ends the search.
        if (name >= namesSize || namesSize - name <= wanted
            || memcmp(&fBytes[namesOffset + name], sectionName, wanted + 1) != 0)
            continue;
        uint64 offset = Word(section, l.offsetField);
        uint64 size = Word(section, l.sizeField);
        // Such a section takes up no bytes in the file, its size being only what it occupies in
        // memory, so it counts as empty.
        if (Field(section, l.typeField, 4) == kSectionTypeNoBits)
            size = 0;
        if (!Has(offset, size)) {
            *error = std::string("section ") + sectionName + " lies outside the file";
            return B_BAD_VALUE;
        }
        contents->assign(fBytes.begin() + offset, fBytes.begin() + offset + size);
        return B_OK;
    }
    return B_OK;
}

// Reads the whole file, which for the small executables this is used on costs less than mapping it.
status_t ReadWholeFile(const char* path, std::vector<uint8>* bytes, std::string* error)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
        // Status and message are both taken before close, which may change errno.
        status_t status = -errno;
        *error = std::string("cannot read: ") + strerror(errno);
        if (fd >= 0)
            close(fd);
        return status;
    }
    if (!S_ISREG(info.st_mode)) {
        close(fd);
        *error = "not an executable (not a regular file)";
        return B_BAD_TYPE;
    }
    bytes->resize(size_t(info.st_size));
    size_t done = 0;
    // A read may return less than was asked for, so each round goes on from what has arrived.
    // Bytes added to the file after fstat are not read.
    while (done < bytes->size()) {
        ssize_t got = read(fd, bytes->data() + done, bytes->size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            status_t status = -errno;
            *error = std::string("cannot read: ") + strerror(errno);
            close(fd);
            return status;
        }
        if (got == 0)
            break; // shrank while being read: parse what is there
        done += size_t(got);
    }
    bytes->resize(done);
    close(fd);
    return B_OK;
}

} // namespace

status_t ReadElfSection(
    const char* path, const char* sectionName, std::vector<uint8>* contents, std::string* error)
{
    std::vector<uint8> bytes;
    if (status_t status = ReadWholeFile(path, &bytes, error); status != B_OK)
        return status;

    const uint8 magic[4] = { 0x7F, 'E', 'L', 'F' };
    if (bytes.size() < 16 || memcmp(bytes.data(), magic, 4) != 0) {
        *error = "not an executable (no ELF header)";
        return B_BAD_TYPE;
    }
    const uint8 elfClass = bytes[4], byteOrder = bytes[5];
    if (byteOrder != 1) {
        *error = "a big-endian ELF file, which is not supported";
        return B_BAD_TYPE;
    }
    if (elfClass != 1 && elfClass != 2) {
        *error = "unknown ELF class " + std::to_string(elfClass);
        return B_BAD_TYPE;
    }
    // Find reads the header fields unchecked, and the last of them ends exactly at these sizes:
    // 0x32 + 2 is 52, 0x3E + 2 is 64.
    if (bytes.size() < (elfClass == 1 ? 52u : 64u)) {
        *error = "truncated ELF header";
        return B_BAD_VALUE;
    }
    ElfFile elf(bytes, elfClass == 1 ? kElf32 : kElf64);
    return elf.Find(sectionName, contents, error);
}

} // namespace kit
