#pragma once

// BResources: typed, numbered, named blobs attached to an executable at build time.
//
// The running program reads its own with BResources::Application(); tools read another file's with SetTo.
// Data handed out stays valid as long as the BResources it came from.

#include <Message.h>
#include <SupportDefs.h>

#include <string>
#include <vector>

struct resource_info {
    type_code type;
    int32 id;
    std::string name;
    size_t size;
};

class BResources {
public:
    BResources() = default;

    // The resources of the running executable; empty (CountResources() == 0) when it carries none.
    static const BResources& Application();

    // Reads the resources attached to an executable file. Fails with a message in `error` when the file
    // cannot be read, is not an executable, or carries no resources.
    status_t SetTo(const char* path, std::string* error = nullptr);
    // Parses a resource archive in memory (the bytes are copied).
    status_t SetToArchive(const void* data, size_t size, std::string* error = nullptr);

    int32 CountResources() const { return int32(fEntries.size()); }
    bool GetResourceInfo(int32 index, resource_info* info) const;
    // The data of a resource and its size, or null when there is none with that type and ID / name.
    const void* LoadResource(type_code type, int32 id, size_t* size) const;
    const void* LoadResource(type_code type, const char* name, size_t* size) const;

private:
    struct Entry {
        resource_info info;
        size_t offset;
    };
    std::vector<uint8> fData;
    std::vector<Entry> fEntries;
};
