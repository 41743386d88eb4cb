#include "TextBuffer.h"

#include "BlockPacker.h"
#include "ReaderPool.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace kit {

namespace {

// Blocks decoded for reading on the buffer's thread: the screen's few, and the ends of a selection.
const int kCachedBlocks = 4;
// After a change has failed for lack of memory, memory counts as back only once this many blocks can be had
// at once: a log at the edge of its memory would otherwise take and drop lines by turns as each packed block
// frees a little.
const size_t kRecoveryBlocks = 4;
// What an insert or erase copies at a time from the old text into the new.
const int64 kRewriteChunk = 64 * 1024;

} // namespace

int64 TextBuffer::CountNewlines(const char* text, int64 length)
{
    int64 count = 0;
    const char* end = text + length;
    for (const char* p = text; (p = static_cast<const char*>(memchr(p, '\n', size_t(end - p)))) != nullptr;
         p++)
        count++;
    return count;
}

TextBuffer::TextBuffer()
    : fReader(kCachedBlocks)
{
}

TextBuffer::~TextBuffer() = default;

int64 TextBuffer::LineEnd(int64 line) const
{
    return line + 1 < LineCount() ? fLines.Start(line + 1) - 1 : fLength;
}

int64 TextBuffer::LineAt(int64 offset) const
{
    offset = std::clamp<int64>(offset, 0, fLength);
    if (offset >= fLines.Back()) // the last line, where a log's insertion point stands
        return LineCount() - 1;
    return fLines.CountNotGreater(offset) - 1;
}

// Null only when a packed block could not be decoded, which a prepared reader always can.
const char* TextBuffer::BlockBytes(int64 block) const
{
    const std::shared_ptr<TextBlock>& which = fBlocks[size_t(block)];
    if (char* live = which->LiveBytes())
        return live;
    return fReader.Bytes(which);
}

char TextBuffer::At(int64 offset) const
{
    const char* bytes = BlockBytes(offset >> kBlockShift);
    return bytes != nullptr ? bytes[offset & (kBlockSize - 1)] : ' ';
}

std::string_view TextBuffer::Line(int64 line, std::string& scratch) const
{
    int64 start = LineStart(line);
    int64 length = LineEnd(line) - start;
    if (length == 0)
        return std::string_view();
    if ((start >> kBlockShift) == ((start + length - 1) >> kBlockShift)) {
        const char* bytes = BlockBytes(start >> kBlockShift);
        if (bytes == nullptr)
            return std::string_view();
        return std::string_view(bytes + (start & (kBlockSize - 1)), size_t(length));
    }
    try {
        scratch.resize(size_t(length));
    } catch (const std::bad_alloc&) {
        return std::string_view();
    }
    Copy(start, length, scratch.data());
    return scratch;
}

void TextBuffer::Copy(int64 offset, int64 length, char* out) const
{
    while (length > 0) {
        int64 within = offset & (kBlockSize - 1);
        int64 chunk = std::min(length, kBlockSize - within);
        const std::shared_ptr<TextBlock>& block = fBlocks[size_t(offset >> kBlockShift)];
        if (char* live = block->LiveBytes())
            memcpy(out, live + within, size_t(chunk));
        else if (!fReader.Copy(block, within, chunk, out))
            memset(out, ' ', size_t(chunk));
        out += chunk;
        offset += chunk;
        length -= chunk;
    }
}

std::string TextBuffer::Substring(int64 offset, int64 length) const
{
    std::string text(size_t(length), '\0');
    Copy(offset, length, text.data());
    return text;
}

// Text that leaves a line open gets room for one "\n" more, so the next append can always end the line.
bool TextBuffer::Append(const char* text, int64 length)
{
    if (length <= 0)
        return true;
    int64 room = text[length - 1] == '\n' ? 0 : 1;
    // A text holds at most one line break a byte: with room for that many, it need not be read twice.
    if (!HasRoom(length + room, length + room)) {
        int64 newlines = CountNewlines(text, length);
        if (!HasRoom(length + room, newlines + room) && !Reserve(length + room, newlines + room))
            return false;
    }
    int64 base = fLength;
    Write(text, length);
    IndexLines(text, length, base);
    return true;
}

// Whether Reserve would have nothing to do: what most appends, a line into the live block, find.
bool TextBuffer::HasRoom(int64 length, int64 newlines) const
{
    int64 end = fLength + length;
    size_t blocks = size_t((end + kBlockSize - 1) >> kBlockShift);
    return !fShort && blocks <= fBlocks.size() + fSpare.size() && blocks <= fBlocks.capacity()
        && (fReadersReady || end < kBlockSize) && fLines.HasRoom(newlines, length);
}

// Has everything appending `length` bytes with `newlines` line breaks needs, so that the append itself
// cannot fail. What is had and not used stays for the next append.
bool TextBuffer::Reserve(int64 length, int64 newlines)
{
    size_t blocks = size_t((fLength + length + kBlockSize - 1) >> kBlockShift);
    size_t newBlocks = blocks > fBlocks.size() ? blocks - fBlocks.size() : 0;
    size_t spares = fShort ? std::max(newBlocks, kRecoveryBlocks) : newBlocks;
    fShort = true; // until everything below has been had
    // A block that fills up gets packed: readers must be ready to decode it before it can be.
    if (fLength + length >= kBlockSize && !fReadersReady) {
        if (!fReader.Prepare() || !PooledReader::EnsureOne())
            return false;
        fReadersReady = true;
    }
    try {
        if (fBlocks.capacity() < blocks)
            fBlocks.reserve(std::max(blocks, 2 * fBlocks.capacity()));
        if (fSpare.capacity() < spares)
            fSpare.reserve(spares);
    } catch (const std::bad_alloc&) {
        return false;
    }
    while (fSpare.size() < spares) {
        std::shared_ptr<TextBlock> block = TextBlock::Create();
        if (block == nullptr)
            return false;
        fSpare.push_back(std::move(block));
    }
    if (!fLines.Reserve(newlines, length))
        return false;
    fShort = false;
    return true;
}

// A block that fills up is sealed and handed to the packer, which packs it on its own threads.
void TextBuffer::Write(const char* text, int64 length)
{
    for (int64 done = 0; done < length;) {
        int64 within = fLength & (kBlockSize - 1);
        if (within == 0) {
            fBlocks.push_back(std::move(fSpare.back()));
            fSpare.pop_back();
        }
        int64 chunk = std::min(length - done, kBlockSize - within);
        memcpy(fBlocks.back()->LiveBytes() + within, text + done, size_t(chunk));
        fLength += chunk;
        done += chunk;
        if ((fLength & (kBlockSize - 1)) == 0) {
            fBlocks.back()->Seal();
            BlockPacker::Queue(fBlocks.back());
        }
    }
}

void TextBuffer::IndexLines(const char* text, int64 length, int64 base)
{
    int64 lineStart = fLines.Back();
    const char* end = text + length;
    for (const char* p = text; p < end;) {
        const char* newline = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
        if (newline == nullptr)
            break;
        int64 newlineOffset = base + (newline - text);
        fLongest = std::max(fLongest, newlineOffset - lineStart);
        lineStart = newlineOffset + 1;
        fLines.Push(lineStart);
        p = newline + 1;
    }
    fLongest = std::max(fLongest, fLength - lineStart);
}

bool TextBuffer::Insert(int64 offset, const char* text, int64 length)
{
    offset = std::clamp<int64>(offset, 0, fLength);
    if (offset == fLength)
        return Append(text, length);
    return Replace(offset, offset, text, length);
}

bool TextBuffer::Erase(int64 start, int64 end)
{
    start = std::clamp<int64>(start, 0, fLength);
    end = std::clamp<int64>(end, start, fLength);
    if (start == end)
        return true;
    return Replace(start, end, nullptr, 0);
}

void TextBuffer::Clear()
{
    fBlocks.clear();
    fLines.Truncate(1);
    fReader.Forget();
    fLength = 0;
    fLongest = 0;
}

// The new text is built beside the old, sharing the whole blocks before `start`, and takes its place only
// once complete: a change that runs out of memory half-way leaves the old text whole.
bool TextBuffer::Replace(int64 start, int64 end, const char* text, int64 length)
{
    try {
        auto next = std::make_unique<TextBuffer>();
        int64 shared = start & ~(kBlockSize - 1);
        if (!next->Adopt(*this, shared) || !next->AppendFrom(*this, shared, start)
            || (length > 0 && !next->Append(text, length)) || !next->AppendFrom(*this, end, fLength))
            return false;
        next->RecomputeLongest();
        // The new text may fill blocks where the old filled none: this buffer's reader must decode them.
        if (next->fReadersReady && !fReadersReady) {
            if (!fReader.Prepare())
                return false;
            fReadersReady = true;
        }
        fBlocks.swap(next->fBlocks);
        fLines = std::move(next->fLines);
        fReader.Forget();
        fLength = next->fLength;
        fLongest = next->fLongest;
        for (std::shared_ptr<TextBlock>& spare : next->fSpare) {
            if (fSpare.size() < fSpare.capacity())
                fSpare.push_back(std::move(spare));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The first `length` bytes of `source`, whole sealed blocks, shared as they are.
bool TextBuffer::Adopt(const TextBuffer& source, int64 length)
{
    if (length == 0)
        return true;
    int64 lines = source.LineAt(length - 1) + 1; // the lines that start within
    if (!fLines.Reserve(lines + 1, length))
        return false;
    fBlocks.assign(source.fBlocks.begin(), source.fBlocks.begin() + (length >> kBlockShift));
    for (int64 line = 1; line < lines; line++)
        fLines.Push(source.LineStart(line));
    if (source.LineCount() > lines && source.LineStart(lines) == length)
        fLines.Push(length); // a line starts just at the edge
    fLength = length;
    return true;
}

bool TextBuffer::AppendFrom(const TextBuffer& source, int64 start, int64 end)
{
    std::string chunk;
    for (int64 offset = start; offset < end; offset += kRewriteChunk) {
        int64 length = std::min(kRewriteChunk, end - offset);
        chunk.resize(size_t(length));
        source.Copy(offset, length, chunk.data());
        if (!Append(chunk.data(), length))
            return false;
    }
    return true;
}

int64 TextBuffer::CountPackedBlocks() const
{
    return std::count_if(fBlocks.begin(), fBlocks.end(), [](const auto& block) { return block->IsPacked(); });
}

int64 TextBuffer::CountRepackedBlocks() const
{
    return std::count_if(
        fBlocks.begin(), fBlocks.end(), [](const auto& block) { return block->IsRepacked(); });
}

int64 TextBuffer::StoredBytes() const
{
    int64 bytes = 0;
    for (const std::shared_ptr<TextBlock>& block : fBlocks)
        bytes += int64(block->StoredSize());
    return bytes;
}

void TextBuffer::RecomputeLongest()
{
    fLongest = 0;
    for (int64 line = 0; line < LineCount(); line++)
        fLongest = std::max(fLongest, LineLength(line));
}

} // namespace kit
