/*
 * Keeps text in fixed-size shared blocks beside a sorted list of line starts, so finding a line or
 * an offset needs no scan of the bytes. Changes reduce to Truncate and Append: an edit in the
 * middle saves the tail, cuts the text and appends the pieces again. Those two keep fLength,
 * fBlocks and fLineStarts in step, while fLongest grows in Append and must be recomputed or reset
 * by whoever truncates.
 */
#include "TextBuffer.h"

#include <algorithm>
#include <cstring>

namespace kit {

TextBuffer::TextBuffer()
{
    fLineStarts.PushBack(0);
}

int64 TextBuffer::LineEnd(int64 line) const
{
    return line + 1 < LineCount() ? fLineStarts[line + 1] - 1 : fLength;
}

int64 TextBuffer::LineAt(int64 offset) const
{
    offset = std::clamp<int64>(offset, 0, fLength);
    if (offset >= fLineStarts.Back()) // the last line, where a log's insertion point stands
        return LineCount() - 1;
    return fLineStarts.CountNotGreater(offset) - 1;
}

std::string_view TextBuffer::Line(int64 line, std::string& scratch) const
{
    int64 start = LineStart(line);
    int64 length = LineEnd(line) - start;
    // An empty line may start at fLength, where no block need exist, so it returns before indexing
    // fBlocks.
    if (length == 0)
        return std::string_view();
    // Compares the blocks of the first and last bytes: 6 bytes from 1048570 end at 1048575 and
    // stay in block 0, while a seventh would fall in block 1.
    if ((start >> kBlockShift) == ((start + length - 1) >> kBlockShift))
        return std::string_view(&fBlocks[start >> kBlockShift][start & (kBlockSize - 1)], size_t(length));
    scratch.resize(size_t(length));
    Copy(start, length, scratch.data());
    return scratch;
}

void TextBuffer::Copy(int64 offset, int64 length, char* out) const
{
    while (length > 0) {
        int64 within = offset & (kBlockSize - 1);
        int64 chunk = std::min(length, kBlockSize - within);
        memcpy(out, &fBlocks[offset >> kBlockShift][within], size_t(chunk));
        out += chunk;
        offset += chunk;
        length -= chunk;
    }
}

std::string TextBuffer::Substring(int64 offset, int64 length) const
{
    // The range isn't clamped, so it must lie within the text.
    std::string text(size_t(length), '\0');
    Copy(offset, length, text.data());
    return text;
}

void TextBuffer::Append(const char* text, int64 length)
{
    int64 base = fLength;
    for (int64 done = 0; done < length;) {
        int64 within = fLength & (kBlockSize - 1);
        if (within == 0 && (fLength >> kBlockShift) == int64(fBlocks.size()))
            fBlocks.push_back(std::make_shared_for_overwrite<char[]>(size_t(kBlockSize)));
        int64 chunk = std::min(length - done, kBlockSize - within);
        memcpy(&fBlocks[fLength >> kBlockShift][within], text + done, size_t(chunk));
        fLength += chunk;
        done += chunk;
    }

    // Measuring resumes at the last known line start, so text that continues an unfinished line
    // counts toward that line's full length.
    int64 lineStart = fLineStarts.Back();
    const char* end = text + length;
    for (const char* p = text; p < end;) {
        const char* newline = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
        if (newline == nullptr)
            break;
        int64 newlineOffset = base + (newline - text);
        fLongest = std::max(fLongest, newlineOffset - lineStart);
        lineStart = newlineOffset + 1;
        fLineStarts.PushBack(lineStart);
        p = newline + 1;
    }
    fLongest = std::max(fLongest, fLength - lineStart);
}

void TextBuffer::Insert(int64 offset, const char* text, int64 length)
{
    offset = std::clamp<int64>(offset, 0, fLength);
    if (offset == fLength) {
        Append(text, length);
        return;
    }
    // The tail must be copied out before Truncate drops its blocks.
    std::string tail = Substring(offset, fLength - offset);
    Truncate(offset);
    Append(text, length);
    Append(tail.data(), int64(tail.size()));
    RecomputeLongest();
}

void TextBuffer::Erase(int64 start, int64 end)
{
    start = std::clamp<int64>(start, 0, fLength);
    end = std::clamp<int64>(end, start, fLength);
    if (start == end)
        return;
    std::string tail = Substring(end, fLength - end);
    Truncate(start);
    Append(tail.data(), int64(tail.size()));
    RecomputeLongest();
}

void TextBuffer::Clear()
{
    Truncate(0);
    fLongest = 0;
}

// A line start s survives when its "\n" (at s - 1) is kept, that is when s <= length.
void TextBuffer::Truncate(int64 length)
{
    fLineStarts.Truncate(fLineStarts.CountNotGreater(length));
    // Rounds up to whole blocks: 0 bytes keep none, 1 MiB keeps one, one byte more keeps two.
    fBlocks.resize(size_t((length + kBlockSize - 1) >> kBlockShift));
    fLength = length;
    // The next append writes into the last block from `length` on: a snapshot may still read those bytes.
    int64 within = length & (kBlockSize - 1);
    // On a block boundary nothing needs copying, as the next Append opens a new block.
    if (within != 0 && fBlocks.back().use_count() > 1) {
        auto copy = std::make_shared_for_overwrite<char[]>(size_t(kBlockSize));
        memcpy(copy.get(), fBlocks.back().get(), size_t(within));
        fBlocks.back() = std::move(copy);
    }
}

// Cutting or splitting a line can shorten the longest one, which Append's running maximum can't
// notice, so this visits each line.
void TextBuffer::RecomputeLongest()
{
    fLongest = 0;
    for (int64 line = 0; line < LineCount(); line++)
        fLongest = std::max(fLongest, LineLength(line));
}

} // namespace kit
