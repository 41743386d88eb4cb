#include <LineMap.h>

#include "LineIndex.h"

#include <algorithm>
#include <new>

namespace kit {

namespace {

// Large groups: a map is read by line far more than by offset, and its index should cost little beyond
// its four bytes a line.
const int kGroupShift = 12;

// The map's lines and where they come from; shared, as a copy, by the snapshots taken of it.
struct MapLines {
    LineIndex starts { kGroupShift }; // in the map's text: line i starts at Start(i)
    LineIndex sources { kGroupShift }; // in the other text: line i starts at Start(i + 1)
    int64 length = 0;

    int64 Count() const { return starts.Count(); }
    int64 End(int64 line) const { return line + 1 < Count() ? starts.Start(line + 1) - 1 : length; }
    int64 LineAt(int64 offset) const
    {
        offset = std::clamp<int64>(offset, 0, length);
        if (offset >= starts.Back())
            return Count() - 1;
        return starts.CountNotGreater(offset) - 1;
    }
    // Copies [offset, offset + count) of the map's text: each line's bytes from the other text, then its
    // "\n".
    void Copy(const TextSnapshot& source, int64 offset, int64 count, char* out) const
    {
        int64 end = offset + count;
        for (int64 line = LineAt(offset); offset < end; line++) {
            int64 lineStart = starts.Start(line);
            int64 lineEnd = End(line);
            int64 upTo = std::min(end, lineEnd);
            if (offset < upTo) {
                source.Copy(sources.Start(line + 1) + (offset - lineStart), upTo - offset, out);
                out += upTo - offset;
                offset = upTo;
            }
            if (offset < end && offset == lineEnd) {
                *out++ = '\n';
                offset++;
            }
        }
    }
};

// The map as it was: its index copied (it shares the starts' storage), the other text's snapshot held.
class MapSnapshot : public TextSnapshot {
public:
    MapSnapshot(std::shared_ptr<const TextSnapshot> source, const MapLines& lines)
        : fSource(std::move(source))
        , fLines(lines)
    {
    }

    int64 Length() const override { return fLines.length; }
    void Copy(int64 offset, int64 length, char* out) const override
    {
        fLines.Copy(*fSource, offset, length, out);
    }

    bool VisitRuns(int64 start, int64 end, const RunVisitor& visit) const override
    {
        std::string run;
        for (int64 line = fLines.LineAt(start); start < end; line++) {
            if (!VisitLine(line, start, end, run, visit))
                return false;
            start = std::min(end, fLines.End(line) + 1);
        }
        return true;
    }

    bool VisitRunsBackward(int64 start, int64 end, const RunVisitor& visit) const override
    {
        std::string run;
        for (int64 line = fLines.LineAt(end - 1); end > start; line--) {
            int64 lineStart = std::max(start, fLines.starts.Start(line));
            if (!VisitLine(line, lineStart, end, run, visit))
                return false;
            end = lineStart;
        }
        return true;
    }

private:
    // The part of a line (with its "\n") that lies in [from, to).
    bool VisitLine(int64 line, int64 from, int64 to, std::string& run, const RunVisitor& visit) const
    {
        int64 upTo = std::min(to, fLines.End(line) + 1);
        upTo = std::min(upTo, fLines.length);
        if (upTo <= from)
            return true;
        run.resize(size_t(upTo - from));
        fLines.Copy(*fSource, from, upTo - from, run.data());
        return visit(run, from);
    }

    std::shared_ptr<const TextSnapshot> fSource;
    MapLines fLines;
};

} // namespace

struct LineMap::Index : MapLines { };

LineMap::LineMap(std::shared_ptr<const TextSnapshot> source)
    : fSource(source != nullptr ? std::move(source) : TextSnapshot::Empty())
    , fIndex(std::make_unique<Index>())
{
}

LineMap::~LineMap() = default;

void LineMap::SetSource(std::shared_ptr<const TextSnapshot> source)
{
    if (source != nullptr && source->Length() >= fSource->Length())
        fSource = std::move(source);
}

// A line goes in whole, with its "\n", or not at all.
bool LineMap::AddLine(int64 start, int64 end)
{
    int64 count = CountMapped();
    bool after = count == 0 || start > SourceStart(count - 1) + LineLength(count - 1);
    if (start < 0 || end < start || end > fSource->Length() || !after)
        return false;
    int64 length = end - start;
    if (!fIndex->starts.Reserve(1, length + 1) || !fIndex->sources.Reserve(1, start))
        return false;
    fIndex->sources.Push(start);
    fLength += length + 1;
    fIndex->length = fLength;
    fIndex->starts.Push(fLength);
    fLongest = std::max(fLongest, length);
    NotifyInserted(fLength - length - 1, length + 1, count);
    return true;
}

int64 LineMap::CountMapped() const
{
    return fIndex->Count() - 1;
}

int64 LineMap::SourceStart(int64 line) const
{
    return fIndex->sources.Start(line + 1);
}

int64 LineMap::LineCount() const
{
    return fIndex->Count();
}

int64 LineMap::LineStart(int64 line) const
{
    return fIndex->starts.Start(line);
}

int64 LineMap::LineEnd(int64 line) const
{
    return fIndex->End(line);
}

int64 LineMap::LineAt(int64 offset) const
{
    return fIndex->LineAt(offset);
}

char LineMap::At(int64 offset) const
{
    char byte = '\n';
    fIndex->Copy(*fSource, offset, 1, &byte);
    return byte;
}

std::string_view LineMap::Line(int64 line, std::string& scratch) const
{
    int64 length = LineLength(line);
    if (length <= 0)
        return std::string_view();
    scratch.resize(size_t(length));
    fSource->Copy(SourceStart(line), length, scratch.data());
    return scratch;
}

void LineMap::Copy(int64 offset, int64 length, char* out) const
{
    fIndex->Copy(*fSource, offset, length, out);
}

std::shared_ptr<const TextSnapshot> LineMap::Snapshot() const
{
    try {
        return std::make_shared<MapSnapshot>(fSource, *fIndex);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace kit
