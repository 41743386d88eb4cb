#pragma once

// Where each line of a text starts, in about four bytes a line: lines are taken in groups (of 256 unless told
// otherwise), each group keeps the offset its first line starts at, and each line its distance from there in
// 32 bits. Any line's start is found without reading the text, however the text is stored. Any rising
// sequence of offsets may be kept so.
//
// A copy shares the storage of the starts it was made with: it costs about a pointer per 64 Ki lines and a
// group's base per group, and may be read on another thread while the original goes on pushing. Neither may
// be truncated after the copy.
//
// A group that would have to reach past 4 GiB (a few enormous lines) ends early; while that has never
// happened, the group of a line is found by arithmetic, otherwise by a binary search.
//
// Threads: one thread at a time.

#include "ChunkedArray.h"

#include <SupportDefs.h>

#include <vector>

namespace kit {

class LineIndex {
public:
    // Groups of 2^groupShift lines: larger groups cost less, smaller ones find a line by offset sooner.
    explicit LineIndex(int groupShift = 8);

    int64 Count() const { return fDeltas.Size(); }
    int64 Start(int64 line) const;
    int64 Back() const { return fBack; }
    // How many lines start at or before `offset`.
    int64 CountNotGreater(int64 offset) const;

    // Has the memory for `lines` more starts, after `bytes` more of text; false when it cannot be had.
    bool Reserve(int64 lines, int64 bytes) noexcept;
    // Whether Reserve would have nothing to do.
    bool HasRoom(int64 lines, int64 bytes) const
    {
        return Count() + lines <= fDeltas.Capacity() && GroupsFor(lines, bytes) <= fGroups.capacity();
    }
    // Within what Reserve has covered, after the last start.
    void Push(int64 start);
    // Keeps the first `count` lines (at least the first).
    void Truncate(int64 count);

private:
    struct Group {
        int64 firstLine;
        int64 base;
    };
    size_t GroupOf(int64 line) const;
    // The groups there may be after `lines` more lines and `bytes` more of text: a new group every
    // 2^fGroupShift lines, and at most one more for each 4 GiB of text.
    size_t GroupsFor(int64 lines, int64 bytes) const
    {
        return fGroups.size() + size_t(lines >> fGroupShift) + 1 + size_t(bytes >> 32) + 1;
    }

    int fGroupShift;
    ChunkedArray<uint32> fDeltas;
    std::vector<Group> fGroups;
    bool fRegular = true; // every group holds 2^fGroupShift lines, the last perhaps fewer
    int64 fBack = 0; // where the last line starts, which every append asks
};

} // namespace kit
