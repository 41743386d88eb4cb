#pragma once

// Block readers (BlockReader.h) for snapshots, shared by every thread: a search on eight threads uses eight
// readers, each decoding into its own buffer with its own zstd context, and hands them back for the next
// search. Taking one is a lock and a pop. At least one reader exists from the moment a text first has a
// block to pack (EnsureOne), so a reader that cannot be made is waited for rather than failed.
//
// Threads: any.

#include "BlockReader.h"

namespace kit {

class PooledReader {
public:
    PooledReader(); // waits while none is free and none can be made
    ~PooledReader();
    PooledReader(const PooledReader&) = delete;
    PooledReader& operator=(const PooledReader&) = delete;

    // Null only when no reader could ever be made (EnsureOne never succeeded).
    BlockReader* operator->() const { return fReader; }
    explicit operator bool() const { return fReader != nullptr; }

    // Makes sure one reader exists; false when its memory cannot be had.
    static bool EnsureOne();

private:
    BlockReader* fReader;
};

} // namespace kit
