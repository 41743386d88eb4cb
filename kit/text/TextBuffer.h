#pragma once

// The bytes of a text view and the offset where each of its lines starts.
//
// Bytes live in fixed 1 MiB blocks (TextBlock.h), filled in order, so offset n is byte n % 1 MiB of block
// n / 1 MiB and a line may straddle two blocks. The last block is live: appending copies the new bytes into
// it. A full block is sealed, and packed by the packer threads, off this thread, when that pays; a log
// of syslog text then takes about a quarter of its size, and a fifth once its blocks have gone unread for a
// while and been packed again, harder (BlockRepacker.h). Line starts are kept apart from the text, in about
// four bytes a line (LineIndex.h), so a line is found without reading any block. Reading a packed block
// decodes it into a small cache of recent blocks: painting the same lines again decodes nothing. Inserting
// or erasing anywhere but the end rewrites everything after that point.
//
// Blocks are shared with the snapshots taken of the text: a byte a snapshot can see is never written again.
// Appending only writes past every snapshot's end, and a block cut short by an erase is copied before it is
// refilled.
//
// Memory: a change whose storage cannot be had returns false and leaves the text as it was; what is there
// stays readable. Room for one more "\n" is always kept, so a line once begun can be ended. After a failure,
// changes go on failing until room for a few blocks can be had at once. Reading asks
// for no memory, except Substring and a line that straddles two blocks (into `scratch`).
//
// Threads: one thread at a time; snapshots may be read on any.

#include "BlockReader.h"
#include "LineIndex.h"
#include "TextBlock.h"

#include <SupportDefs.h>
#include <TextSnapshot.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

class TextBuffer {
public:
    static constexpr int kBlockShift = TextBlock::kShift;
    static constexpr int64 kBlockSize = TextBlock::kSize;

    TextBuffer();
    ~TextBuffer();

    int64 Length() const { return fLength; }
    // Lines are separated by "\n"; the text after the last one is a line too, empty or not.
    int64 LineCount() const { return fLines.Count(); }
    int64 LineStart(int64 line) const { return fLines.Start(line); }
    // The offset of the line's "\n", or the length for the last line.
    int64 LineEnd(int64 line) const;
    int64 LineLength(int64 line) const { return LineEnd(line) - LineStart(line); }
    int64 LineAt(int64 offset) const;
    int64 LongestLine() const { return fLongest; }

    // The byte at an offset within the text; a block that cannot be read reads as spaces.
    char At(int64 offset) const;
    // A line without its "\n". Points into the store, or into `scratch` for a line that straddles blocks;
    // valid until the next read.
    std::string_view Line(int64 line, std::string& scratch) const;
    void Copy(int64 offset, int64 length, char* out) const;
    std::string Substring(int64 offset, int64 length) const;
    // Null when the memory for it cannot be had.
    std::shared_ptr<const TextSnapshot> Snapshot() const;

    bool Append(const char* text, int64 length);
    // Has what an append of `length` bytes with `newlines` line breaks takes (both counting the "\n" of room
    // Append keeps after text that leaves a line open): that append then cannot fail. A failure leaves the
    // buffer short, refusing every change until memory is back (above), a reserved one too.
    bool ReserveAppend(int64 length, int64 newlines)
    {
        return HasRoom(length, newlines) || Reserve(length, newlines);
    }
    // Whether that append would be taken without asking for memory.
    bool HasRoomToAppend(int64 length, int64 newlines) const { return HasRoom(length, newlines); }
    bool Insert(int64 offset, const char* text, int64 length);
    bool Erase(int64 start, int64 end);
    void Clear();

    static int64 CountNewlines(const char* text, int64 length);

    // How many blocks are packed now, and how many of them re-packed once cold (the packers work on their
    // own time), for tests and benchmarks.
    int64 CountPackedBlocks() const;
    int64 CountRepackedBlocks() const;
    // The bytes the blocks hold now, packed or raw.
    int64 StoredBytes() const;

private:
    bool HasRoom(int64 length, int64 newlines) const;
    bool Reserve(int64 length, int64 newlines);
    void Write(const char* text, int64 length);
    void IndexLines(const char* text, int64 length, int64 base);
    bool Replace(int64 start, int64 end, const char* text, int64 length);
    bool Adopt(const TextBuffer& source, int64 length);
    bool AppendFrom(const TextBuffer& source, int64 start, int64 end);
    void RecomputeLongest();
    const char* BlockBytes(int64 block) const;

    std::vector<std::shared_ptr<TextBlock>> fBlocks;
    std::vector<std::shared_ptr<TextBlock>> fSpare; // had ahead by Reserve
    LineIndex fLines;
    mutable BlockReader fReader;
    int64 fLength = 0;
    int64 fLongest = 0;
    bool fReadersReady = false; // this buffer's reader and the snapshots' pool, once blocks get packed
    bool fShort = false; // the last Reserve failed
};

} // namespace kit
