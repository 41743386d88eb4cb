#pragma once

// BResources: typed, numbered, named blobs attached to an executable at build time.
//
// The running program reads its own with BResources::Application(); tools read another file's with SetTo.
// Data handed out stays valid as long as the BResources it came from and until it is set to something else.
//
// Threads: a BResources is a plain value, safe to read from any number of threads at once. Application() is
// built on first use and never changes afterwards.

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

    // Reads the resources attached to an executable file. Fails with a message in `error` ("PATH: reason")
    // when the file cannot be read (the system's error), is not an executable (B_BAD_TYPE), carries no
    // resources (B_NAME_NOT_FOUND) or carries a damaged set (B_BAD_VALUE); the object is then empty.
    status_t SetTo(const char* path, std::string* error = nullptr);
    // Parses a resource archive in memory (the bytes are copied); B_BAD_VALUE when it is damaged.
    status_t SetToArchive(const void* data, size_t size, std::string* error = nullptr);

    int32 CountResources() const { return int32(fEntries.size()); }
    bool GetResourceInfo(int32 index, resource_info* info) const;
    // The data of a resource and its size, or null when there is none with that type and ID / name.
    // `type` takes a type_code or a FourCC("ICON").
    const void* LoadResource(uint32 type, int32 id, size_t* size) const;
    const void* LoadResource(uint32 type, const char* name, size_t* size) const;

private:
    struct Entry {
        resource_info info;
        size_t offset;
    };
    const void* DataOf(const Entry& entry, size_t* size) const;
    void MakeEmpty();

    std::vector<uint8> fData;
    std::vector<Entry> fEntries;
};
