/*
 * Makes each edit in the buffer first and then notifies with its place and line; an edit that is
 * empty or fails notifies nothing, while Clear always notifies.
 */
#include "BufferDocument.h"

#include "BlockRepacker.h"

#include <algorithm>
#include <new>

namespace kit {

std::shared_ptr<TextDocument> TextDocument::Create()
{
    try {
        return std::make_shared<BufferDocument>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void TextDocument::AllowRepacking(bool allowed)
{
    BlockRepacker::Allow(allowed);
}

// Text added at the end, every line of a log, goes straight to the buffer's append.
bool BufferDocument::Insert(int64 offset, const char* text, int64 length)
{
    if (text == nullptr || length <= 0)
        return false;
    int64 end = fBuffer.Length();
    offset = std::clamp<int64>(offset, 0, end);
    // Looked up before the text changes; at the end it is simply the last line, with no search.
    int64 line = offset == end ? fBuffer.LineCount() - 1 : fBuffer.LineAt(offset);
    bool done = offset == end ? fBuffer.Append(text, length) : fBuffer.Insert(offset, text, length);
    if (done)
        NotifyInserted(offset, length, line);
    return done;
}

bool BufferDocument::Erase(int64 start, int64 end)
{
    start = std::clamp<int64>(start, 0, fBuffer.Length());
    // Never below `start`, so a reversed range becomes empty: with 10 bytes, Erase(8, 3) turns
    // into 8 to 8 and returns false.
    end = std::clamp<int64>(end, start, fBuffer.Length());
    if (start == end)
        return false;
    int64 line = fBuffer.LineAt(start);
    if (!fBuffer.Erase(start, end))
        return false;
    NotifyErased(start, end, line);
    return true;
}

void BufferDocument::Clear()
{
    fBuffer.Clear();
    NotifyCleared();
}

} // namespace kit
