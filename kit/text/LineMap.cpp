#include <LineMap.h>

#include "LineIndex.h"
#include "ShortStepIndex.h"

#include <algorithm>
#include <new>
#include <string>

namespace kit {

namespace {

// Large groups: a map is read by line far more than by offset, and its index should cost little beyond
// its four bytes a line.
const int kGroupShift = 12;

// The map's lines and where they come from; shared, as a copy, by the snapshots taken of it. Its own text
// is lines one after another, each a short step from the last (about two bytes a line); the other text's
// lines may be far apart (four).
struct MapLines {
    ShortStepIndex starts; // in the map's text: line i starts at Start(i)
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
    // "\n". The lines' bytes are read a batch of pieces at a time, so that lines in one stretch of a packed
    // text cost one decoding of it.
    void Copy(const TextSnapshot& source, int64 offset, int64 count, char* out) const
    {
        const size_t kBatch = 64;
        TextSnapshot::Piece pieces[kBatch];
        size_t batched = 0;
        int64 end = offset + count;
        for (int64 line = LineAt(offset); offset < end; line++) {
            int64 lineStart = starts.Start(line);
            int64 lineEnd = End(line);
            int64 upTo = std::min(end, lineEnd);
            if (offset < upTo) {
                pieces[batched++] = TextSnapshot::Piece { sources.Start(line + 1) + (offset - lineStart),
                    upTo - offset, out };
                if (batched == kBatch) {
                    source.CopyPieces(pieces, batched);
                    batched = 0;
                }
                out += upTo - offset;
                offset = upTo;
            }
            if (offset < end && offset == lineEnd) {
                *out++ = '\n';
                offset++;
            }
        }
        source.CopyPieces(pieces, batched);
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

    // A line at a time, as the other text's runs go, each from a stretch of many lines read at once
    // (MapLines::Copy): a paste of a long map reads the other text's packed blocks about once each.
    bool VisitRuns(int64 start, int64 end, const RunVisitor& visit) const override
    {
        std::string stretch;
        while (start < end) {
            int64 upTo = start + kStretch >= end
                ? end
                : std::min(end, fLines.End(fLines.LineAt(start + kStretch)) + 1);
            Read(start, upTo, stretch);
            for (size_t at = 0; at < stretch.size();) {
                size_t newline = stretch.find('\n', at);
                size_t next = newline == std::string::npos ? stretch.size() : newline + 1;
                if (!visit(std::string_view(stretch).substr(at, next - at), start + int64(at)))
                    return false;
                at = next;
            }
            start = upTo;
        }
        return true;
    }

    bool VisitRunsBackward(int64 start, int64 end, const RunVisitor& visit) const override
    {
        std::string stretch;
        while (end > start) {
            int64 from = end - kStretch <= start
                ? start
                : std::max(start, fLines.starts.Start(fLines.LineAt(end - kStretch)));
            Read(from, end, stretch);
            for (size_t next = stretch.size(); next > 0;) {
                size_t newline = next >= 2 ? stretch.rfind('\n', next - 2) : std::string::npos;
                size_t at = newline == std::string::npos ? 0 : newline + 1;
                if (!visit(std::string_view(stretch).substr(at, next - at), from + int64(at)))
                    return false;
                next = at;
            }
            end = from;
        }
        return true;
    }

private:
    static constexpr int64 kStretch = 64 << 10;

    void Read(int64 from, int64 to, std::string& stretch) const
    {
        to = std::min(to, fLines.length);
        stretch.resize(size_t(std::max<int64>(to - from, 0)));
        if (to > from)
            fLines.Copy(*fSource, from, to - from, stretch.data());
    }

    std::shared_ptr<const TextSnapshot> fSource;
    MapLines fLines;
};

} // namespace

struct LineMap::Index : MapLines { };

// The bytes of the lines read last, by line: what a view draws frame after frame, and what finding a word
// reads a byte at a time, read from the other text (which may be packed) once while it stays in view. A
// line not there is read with the lines after it, as a view draws them, in one go (CopyPieces).
struct LineMap::Cache {
    static constexpr size_t kSlots = 256;
    static constexpr int64 kReadAhead = 64;
    struct Slot {
        int64 line = -1;
        std::string bytes;
    };
    Slot slots[kSlots];

    Slot& Of(int64 line) { return slots[size_t(line) % kSlots]; }
};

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

bool LineMap::AddLine(int64 start, int64 end)
{
    Span line { start, end };
    return AddLines(&line, 1) == 1;
}

// A line goes in whole, with its "\n", or not at all. The memory for all of them is had first, or for none.
int64 LineMap::AddLines(const Span* lines, int64 count)
{
    if (count <= 0)
        return 0;
    int64 mapEnd = fLength;
    int64 far = fIndex->starts.FarAmong(count, [&mapEnd, lines, i = int64(0)]() mutable {
        mapEnd += std::max<int64>(lines[i].end - lines[i].start, 0) + 1;
        i++;
        return mapEnd;
    });
    if (!fIndex->starts.Reserve(count, far, mapEnd - fLength)
        || !fIndex->sources.Reserve(count, lines[count - 1].end))
        return 0;
    const int64 firstLine = CountMapped();
    const int64 offset = fLength;
    int64 after = firstLine == 0 ? -1 : SourceStart(firstLine - 1) + LineLength(firstLine - 1);
    int64 added = 0;
    for (; added < count; added++) {
        const Span& line = lines[added];
        if (line.start <= after || line.end < line.start || line.end > fSource->Length())
            break;
        fIndex->sources.Push(line.start);
        fLength += line.end - line.start + 1;
        fIndex->starts.Push(fLength);
        fLongest = std::max(fLongest, line.end - line.start);
        after = line.end;
    }
    fIndex->length = fLength;
    if (added > 0)
        NotifyInserted(offset, fLength - offset, firstLine);
    return added;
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
    int64 line = LineAt(offset);
    int64 within = offset - LineStart(line);
    std::string scratch;
    std::string_view bytes = Line(line, scratch);
    return within < int64(bytes.size()) ? bytes[size_t(within)] : '\n';
}

// From the cache, or into it with the lines after it; into `scratch` when the cache cannot have its memory.
std::string_view LineMap::Line(int64 line, std::string& scratch) const
{
    int64 length = LineLength(line);
    if (length <= 0)
        return std::string_view();
    try {
        if (fCache == nullptr)
            fCache = std::make_unique<Cache>();
        if (fCache->Of(line).line != line)
            ReadAhead(line);
        return fCache->Of(line).bytes;
    } catch (const std::bad_alloc&) {
        scratch.resize(size_t(length));
        fSource->Copy(SourceStart(line), length, scratch.data());
        return scratch;
    }
}

// A slot is marked read only once its bytes are in.
void LineMap::ReadAhead(int64 line) const
{
    TextSnapshot::Piece pieces[Cache::kReadAhead];
    int64 end = std::min(CountMapped(), line + Cache::kReadAhead);
    size_t count = 0;
    for (int64 next = line; next < end; next++) {
        Cache::Slot& slot = fCache->Of(next);
        if (slot.line == next)
            continue;
        slot.line = -1;
        slot.bytes.resize(size_t(LineLength(next)));
        pieces[count++] = TextSnapshot::Piece { SourceStart(next), LineLength(next), slot.bytes.data() };
    }
    fSource->CopyPieces(pieces, count);
    for (int64 next = line; next < end; next++)
        fCache->Of(next).line = next;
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
