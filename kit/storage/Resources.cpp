/*
 * Loads resource archives and looks resources up by type and id or name. A file's section, the
 * running program's own section and an archive in memory all pass through SetToArchive, which
 * copies the archive to fData and records one entry per resource in fEntries. LoadResource returns
 * pointers into that copy, so they end when the object is set again, emptied or destroyed.
 */
#include <Resources.h>

#include "ElfSection.h"
#include "ResourceArchive.h"

#include <cstring>

// The linker defines these around the kit_resources section of a program that carries one. Weak, so that a
// program without resources links too and sees null for both.
extern "C" {
extern const uint8 __start_kit_resources[] __attribute__((weak));
extern const uint8 __stop_kit_resources[] __attribute__((weak));
}

const BResources& BResources::Application()
{
    // Built once, on the first call, even when several threads arrive together. An archive that is
    // refused leaves it empty, just like a program that carries none.
    static const BResources resources = [] {
        BResources own;
        const uint8* start = __start_kit_resources;
        const uint8* stop = __stop_kit_resources;
        if (start != nullptr && stop > start)
            own.SetToArchive(start, size_t(stop - start));
        return own;
    }();
    return resources;
}

status_t BResources::SetTo(const char* path, std::string* error)
{
    MakeEmpty();
    std::string reason;
    std::vector<uint8> archive;
    status_t status = kit::ReadElfSection(path, kit::kResourceSectionName, &archive, &reason);
    // ReadElfSection reports an absent section as success with no bytes, which becomes an error of
    // its own here.
    if (status == B_OK && archive.empty()) {
        status = B_NAME_NOT_FOUND;
        reason = "carries no resources";
    } else if (status == B_OK) {
        status = SetToArchive(archive.data(), archive.size(), &reason);
    }
    if (status != B_OK && error)
        *error = std::string(path) + ": " + reason;
    return status;
}

// The old contents go first, so a refused archive leaves the object empty, and data must not point
// into this object's own fData.
status_t BResources::SetToArchive(const void* data, size_t size, std::string* error)
{
    MakeEmpty();
    const uint8* bytes = static_cast<const uint8*>(data);
    std::vector<kit::ResourceSpan> spans;
    if (!kit::ReadResourceArchive(bytes, size, &spans, error))
        return B_BAD_VALUE;
    // The headers are copied along with the data, because the spans' offsets count from the start
    // of the archive.
    fData.assign(bytes, bytes + size);
    for (kit::ResourceSpan& span : spans)
        fEntries.push_back(
            { { type_code(span.type), span.id, std::move(span.name), span.size }, span.offset });
    return B_OK;
}

bool BResources::GetResourceInfo(int32 index, resource_info* info) const
{
    if (index < 0 || index >= CountResources())
        return false;
    *info = fEntries[size_t(index)].info;
    return true;
}

const void* BResources::LoadResource(uint32 type, int32 id, size_t* size) const
{
    for (const Entry& entry : fEntries) {
        if (entry.info.type == type && entry.info.id == id)
            return DataOf(entry, size);
    }
    return nullptr;
}

// Names may repeat within a type, in which case the first entry in archive order is found.
const void* BResources::LoadResource(uint32 type, const char* name, size_t* size) const
{
    for (const Entry& entry : fEntries) {
        if (entry.info.type == type && name != nullptr && entry.info.name == name)
            return DataOf(entry, size);
    }
    return nullptr;
}

const void* BResources::DataOf(const Entry& entry, size_t* size) const
{
    if (size)
        *size = entry.info.size;
    // An empty resource still has an address, so that "found" and "not found" stay distinct.
    static const uint8 kNothing = 0;
    return entry.info.size == 0 ? &kNothing : fData.data() + entry.offset;
}

void BResources::MakeEmpty()
{
    fData.clear();
    fEntries.clear();
}
