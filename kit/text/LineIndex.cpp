#include "LineIndex.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace kit {

LineIndex::LineIndex(int groupShift)
    : fGroupShift(groupShift)
{
    // The first line starts at 0 in every text; a buffer that cannot have this much memory is not made.
    fGroups.push_back(Group { 0, 0 });
    fDeltas.PushBack(0);
}

size_t LineIndex::GroupOf(int64 line) const
{
    if (fRegular)
        return size_t(line >> fGroupShift);
    auto after = std::upper_bound(fGroups.begin(), fGroups.end(), line,
        [](int64 value, const Group& group) { return value < group.firstLine; });
    return size_t(after - fGroups.begin() - 1);
}

int64 LineIndex::Start(int64 line) const
{
    return fGroups[GroupOf(line)].base + int64(fDeltas[line]);
}

// With lines starting at 0, 10 and 20, offset 15 gives 2, so the line holding an offset is one
// less than the result. A negative offset gives 0.
int64 LineIndex::CountNotGreater(int64 offset) const
{
    auto after = std::upper_bound(fGroups.begin(), fGroups.end(), offset,
        [](int64 value, const Group& group) { return value < group.base; });
    if (after == fGroups.begin())
        return 0;
    const Group& group = *(after - 1);
    int64 low = group.firstLine;
    int64 high = after == fGroups.end() ? Count() : after->firstLine;
    // Lines of the group that start at or before offset, by their distance from the group's base.
    int64 distance = offset - group.base;
    while (low < high) {
        int64 middle = low + (high - low) / 2;
        if (int64(fDeltas[middle]) <= distance)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

bool LineIndex::Reserve(int64 lines, int64 bytes) noexcept
{
    int64 count = Count() + lines;
    size_t groups = GroupsFor(lines, bytes);
    try {
        // Growing by at least half keeps a run of small reservations from moving the groups each
        // time.
        if (groups > fGroups.capacity())
            fGroups.reserve(std::max(groups, fGroups.capacity() + fGroups.capacity() / 2));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return fDeltas.Reserve(count);
}

void LineIndex::Push(int64 start)
{
    int64 line = Count();
    const Group& last = fGroups.back();
    bool full = line - last.firstLine >= (int64(1) << fGroupShift);
    // A distance beyond 32 bits closes a group early, and from then on GroupOf has to search, as
    // the shift would name the wrong group.
    if (full || start - last.base > int64(UINT32_MAX)) {
        if (!full)
            fRegular = false;
        fGroups.push_back(Group { line, start });
    }
    // Asks for the last group afresh, since push_back may have moved the one that last refers to.
    fDeltas.PushBack(uint32(start - fGroups.back().base));
    fBack = start;
}

void LineIndex::Truncate(int64 count)
{
    count = std::max<int64>(count, 1);
    if (count >= Count())
        return;
    fDeltas.Truncate(count);
    while (fGroups.back().firstLine >= count)
        fGroups.pop_back();
    fBack = Start(count - 1);
}

} // namespace kit
