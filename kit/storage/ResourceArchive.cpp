/*
 * Converts between resource entries and the flat archive. Writer and reader each spell out the
 * same field order, so a change of format has to be made in both. The reader collects spans in a
 * list of its own and hands it over only once the last entry ends exactly at the end of the data.
 * Spans give offsets, not copies of the data, so the caller needs the archive's bytes to use them.
 */
#include "ResourceArchive.h"

#include <cstring>

namespace kit {

namespace {

void PutUint32(std::vector<uint8>& out, uint32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8(value >> shift));
}

uint32 GetUint32(const uint8* at)
{
    return uint32(at[0]) | uint32(at[1]) << 8 | uint32(at[2]) << 16 | uint32(at[3]) << 24;
}

const size_t kHeaderSize = 12;
const size_t kEntryHeaderSize = 16;

} // namespace

// Callers must give each pair of type and id once, since ReadResourceArchive refuses an archive
// that repeats one.
std::vector<uint8> WriteResourceArchive(const std::vector<ResourceEntry>& entries)
{
    std::vector<uint8> out(kResourceArchiveMagic, kResourceArchiveMagic + 4);
    PutUint32(out, kResourceArchiveVersion);
    PutUint32(out, uint32(entries.size()));
    for (const ResourceEntry& entry : entries) {
        PutUint32(out, entry.type);
        PutUint32(out, uint32(entry.id));
        PutUint32(out, uint32(entry.name.size()));
        PutUint32(out, uint32(entry.data.size()));
        out.insert(out.end(), entry.name.begin(), entry.name.end());
        out.insert(out.end(), entry.data.begin(), entry.data.end());
    }
    return out;
}

bool ReadResourceArchive(const uint8* data, size_t size, std::vector<ResourceSpan>* spans, std::string* error)
{
    auto fail = [error](const std::string& what) {
        if (error)
            *error = what;
        return false;
    };
    if (size < kHeaderSize || memcmp(data, kResourceArchiveMagic, 4) != 0)
        return fail("not a resource archive (bad magic)");
    uint32 version = GetUint32(data + 4);
    if (version != kResourceArchiveVersion)
        return fail("unsupported resource archive version " + std::to_string(version));
    uint32 count = GetUint32(data + 8);

    std::vector<ResourceSpan> found;
    size_t at = kHeaderSize;
    for (uint32 i = 0; i < count; i++) {
        // The position never passes size, because each advance is checked first, so this
        // subtraction cannot wrap.
        if (size - at < kEntryHeaderSize)
            return fail("resource archive is truncated in entry " + std::to_string(i));
        ResourceSpan span { GetUint32(data + at), int32(GetUint32(data + at + 4)), {}, 0, 0 };
        size_t nameLength = GetUint32(data + at + 8);
        span.size = GetUint32(data + at + 12);
        at += kEntryHeaderSize;
        // The name is tested first, which keeps the second subtraction from wrapping. With 10
        // bytes left and a name of 4, data of 6 bytes passes and 7 fails.
        if (size - at < nameLength || size - at - nameLength < span.size)
            return fail("resource archive is truncated in entry " + std::to_string(i));
        span.name.assign(reinterpret_cast<const char*>(data + at), nameLength);
        span.offset = at + nameLength;
        at = span.offset + span.size;
        // Names are not compared, so two entries of one type may share a name.
        for (const ResourceSpan& other : found) {
            if (other.type == span.type && other.id == span.id)
                return fail("resource archive holds " + TypeCodeString(span.type) + " "
                    + std::to_string(span.id) + " twice");
        }
        found.push_back(std::move(span));
    }
    if (at != size)
        return fail(
            "resource archive has " + std::to_string(size - at) + " stray bytes after its last entry");
    *spans = std::move(found);
    return true;
}

std::string TypeCodeString(uint32 type)
{
    std::string text = "'";
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = char(type >> shift);
        // Bytes from 0x80 up are negative where char is signed and fail the first test, and fail
        // the second where it is unsigned. 0x00414243 gives '.ABC'.
        text += (c >= 0x20 && c < 0x7F) ? c : '.';
    }
    return text + "'";
}

} // namespace kit
