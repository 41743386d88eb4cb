// A text buffer's snapshot: its blocks as they were, shared, and the length it had. Packed blocks are
// decoded by a reader from the shared pool, one per call, so that any number of threads read at once, each
// decoding into a buffer of its own.

#include "ReaderPool.h"
#include "TextBuffer.h"

#include <cstring>
#include <string>

namespace kit {

namespace {

class BlockSnapshot : public TextSnapshot {
public:
    BlockSnapshot(std::vector<std::shared_ptr<TextBlock>> blocks, int64 length)
        : fBlocks(std::move(blocks))
        , fLength(length)
    {
    }

    int64 Length() const override { return fLength; }
    void Copy(int64 offset, int64 length, char* out) const override;
    void CopyPieces(const Piece* pieces, size_t count) const override;
    bool VisitRuns(int64 start, int64 end, const RunVisitor& visit) const override;
    bool VisitRunsBackward(int64 start, int64 end, const RunVisitor& visit) const override;

private:
    // Where one call reads its blocks: a pooled reader, or the raw bytes themselves for a text whose
    // blocks never needed one.
    class Access {
    public:
        const char* Bytes(const std::shared_ptr<TextBlock>& block)
        {
            if (fReader) {
                if (const char* bytes = fReader->Bytes(block))
                    return bytes;
            }
            fPinned = block->Pin();
            return fPinned.raw != nullptr ? fPinned.raw->Data() : Unreadable();
        }
        bool Copy(const std::shared_ptr<TextBlock>& block, int64 within, int64 length, char* out)
        {
            if (fReader && fReader->Copy(block, within, length, out))
                return true;
            memcpy(out, Bytes(block) + within, size_t(length));
            return true;
        }

    private:
        // A packed block with no reader to decode it, which Reserve never lets happen: read as spaces.
        static const char* Unreadable()
        {
            static const char* spaces = [] {
                static char buffer[TextBlock::kSize];
                memset(buffer, ' ', sizeof buffer);
                return buffer;
            }();
            return spaces;
        }

        PooledReader fReader;
        TextBlock::Pinned fPinned;
    };

    // The bytes of [start, end) that lie in the block holding `start`.
    std::string_view Span(Access& access, int64 start, int64 end) const
    {
        int64 within = start & (TextBuffer::kBlockSize - 1);
        int64 length = std::min(end - start, TextBuffer::kBlockSize - within);
        const char* bytes = access.Bytes(fBlocks[size_t(start >> TextBuffer::kBlockShift)]);
        return std::string_view(bytes + within, size_t(length));
    }
    void CopyWith(Access& access, int64 offset, int64 length, char* out) const;
    void Clamp(int64* start, int64* end) const
    {
        *start = std::clamp<int64>(*start, 0, fLength);
        *end = std::clamp<int64>(*end, *start, fLength);
    }

    std::vector<std::shared_ptr<TextBlock>> fBlocks;
    int64 fLength;
};

void BlockSnapshot::Copy(int64 offset, int64 length, char* out) const
{
    Access access;
    CopyWith(access, offset, length, out);
}

// One reader for every piece: it keeps the block it decoded last for the pieces after.
void BlockSnapshot::CopyPieces(const Piece* pieces, size_t count) const
{
    Access access;
    for (size_t i = 0; i < count; i++)
        CopyWith(access, pieces[i].offset, pieces[i].length, pieces[i].out);
}

void BlockSnapshot::CopyWith(Access& access, int64 offset, int64 length, char* out) const
{
    while (length > 0) {
        int64 within = offset & (TextBuffer::kBlockSize - 1);
        int64 chunk = std::min(length, TextBuffer::kBlockSize - within);
        access.Copy(fBlocks[size_t(offset >> TextBuffer::kBlockShift)], within, chunk, out);
        out += chunk;
        offset += chunk;
        length -= chunk;
    }
}

// Each block's whole lines go out as they lie in the block; only a line that straddles two blocks is put
// together in `straddler` first.
bool BlockSnapshot::VisitRuns(int64 start, int64 end, const RunVisitor& visit) const
{
    Clamp(&start, &end);
    Access access;
    std::string straddler;
    int64 straddlerStart = start;
    for (int64 offset = start; offset < end;) {
        std::string_view span = Span(access, offset, end);
        offset += int64(span.size());
        size_t firstNewline = span.find('\n');
        if (firstNewline == std::string_view::npos) {
            straddler.append(span);
            continue;
        }
        int64 spanStart = offset - int64(span.size());
        if (!straddler.empty()) {
            straddler.append(span.substr(0, firstNewline + 1));
            if (!visit(straddler, straddlerStart))
                return false;
            straddler.clear();
            span.remove_prefix(firstNewline + 1);
            spanStart += int64(firstNewline + 1);
        }
        size_t lastNewline = span.rfind('\n');
        size_t whole = lastNewline == std::string_view::npos ? 0 : lastNewline + 1;
        if (whole > 0 && !visit(span.substr(0, whole), spanStart))
            return false;
        straddler.assign(span.substr(whole));
        straddlerStart = spanStart + int64(whole);
    }
    return straddler.empty() || visit(straddler, straddlerStart);
}

// The mirror image: blocks from the last, and a straddling line put together from its end backward.
bool BlockSnapshot::VisitRunsBackward(int64 start, int64 end, const RunVisitor& visit) const
{
    Clamp(&start, &end);
    Access access;
    std::string straddler; // the start of the line that begins after the span in hand
    for (int64 offset = end; offset > start;) {
        // The span of the block holding offset - 1, from its start (or `start`) up to offset.
        int64 blockStart = std::max(start, (offset - 1) & ~(TextBuffer::kBlockSize - 1));
        std::string_view span = Span(access, blockStart, offset);
        offset = blockStart;
        size_t lastNewline = span.rfind('\n');
        if (lastNewline == std::string_view::npos) {
            straddler.insert(0, span);
            continue;
        }
        // What follows the span's last "\n" begins the straddling line, unless the span ends with one.
        std::string_view tail = span.substr(lastNewline + 1);
        if (!tail.empty() || !straddler.empty()) {
            straddler.insert(0, tail);
            if (!visit(straddler, blockStart + int64(lastNewline + 1)))
                return false;
        }
        span.remove_suffix(tail.size());
        size_t firstNewline = span.find('\n');
        std::string_view whole = span.substr(firstNewline + 1);
        if (!whole.empty() && !visit(whole, blockStart + int64(firstNewline + 1)))
            return false;
        straddler.assign(span.substr(0, firstNewline + 1));
    }
    return straddler.empty() || visit(straddler, start);
}

} // namespace

std::shared_ptr<const TextSnapshot> TextBuffer::Snapshot() const
{
    try {
        return std::make_shared<BlockSnapshot>(fBlocks, fLength);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace kit
