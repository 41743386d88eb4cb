#pragma once

// The bytes of a text view and the offset where each of its lines starts.
//
// Bytes live in fixed 1 MiB blocks, filled in order, so offset n is byte n % 1 MiB of block n / 1 MiB and a
// line may straddle two blocks. Appending copies only the new bytes and adds 8 bytes per new line; nothing
// already stored moves. Inserting or erasing anywhere else rewrites everything after that point.
//
// Blocks are shared with the snapshots taken of the text: a byte a snapshot can see is never written again.
// Appending only writes past every snapshot's end, and a block cut short by an erase is copied before it is
// refilled if a snapshot holds it.

#include "ChunkedArray.h"

#include <SupportDefs.h>
#include <TextSnapshot.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

class TextBuffer {
public:
    static constexpr int kBlockShift = 20;
    static constexpr int64 kBlockSize = int64(1) << kBlockShift;

    TextBuffer();

    int64 Length() const { return fLength; }
    // Lines are separated by "\n"; the text after the last one is a line too, empty or not.
    int64 LineCount() const { return fLineStarts.Size(); }
    int64 LineStart(int64 line) const { return fLineStarts[line]; }
    // The offset of the line's "\n", or the length for the last line.
    int64 LineEnd(int64 line) const;
    int64 LineLength(int64 line) const { return LineEnd(line) - LineStart(line); }
    int64 LineAt(int64 offset) const;
    int64 LongestLine() const { return fLongest; }

    char At(int64 offset) const { return fBlocks[offset >> kBlockShift][offset & (kBlockSize - 1)]; }
    // A line without its "\n". Points into the store, or into `scratch` for a line that straddles blocks.
    std::string_view Line(int64 line, std::string& scratch) const;
    void Copy(int64 offset, int64 length, char* out) const;
    std::string Substring(int64 offset, int64 length) const;
    std::shared_ptr<const TextSnapshot> Snapshot() const;

    void Append(const char* text, int64 length);
    void Insert(int64 offset, const char* text, int64 length);
    void Erase(int64 start, int64 end);
    void Clear();

private:
    void Truncate(int64 length);
    void RecomputeLongest();

    std::vector<std::shared_ptr<char[]>> fBlocks;
    ChunkedArray<int64> fLineStarts;
    int64 fLength = 0;
    int64 fLongest = 0;
};

} // namespace kit
