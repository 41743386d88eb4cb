/*
 * Puts a TextBuffer behind the TextDocument interface. Reading and reserving room are forwarded as
 * they are, while Insert, Erase and Clear are defined apart because they also have to notify.
 */
#pragma once

// The document a text view makes for itself (TextDocument::Create): the text kept in a TextBuffer.

#include "TextBuffer.h"

#include <TextDocument.h>

namespace kit {

class BufferDocument : public TextDocument {
public:
    int64 Length() const override { return fBuffer.Length(); }
    int64 LineCount() const override { return fBuffer.LineCount(); }
    int64 LineStart(int64 line) const override { return fBuffer.LineStart(line); }
    int64 LineEnd(int64 line) const override { return fBuffer.LineEnd(line); }
    int64 LineAt(int64 offset) const override { return fBuffer.LineAt(offset); }
    int64 LongestLine() const override { return fBuffer.LongestLine(); }
    char At(int64 offset) const override { return fBuffer.At(offset); }
    std::string_view Line(int64 line, std::string& scratch) const override
    {
        return fBuffer.Line(line, scratch);
    }
    void Copy(int64 offset, int64 length, char* out) const override { fBuffer.Copy(offset, length, out); }
    std::shared_ptr<const TextSnapshot> Snapshot() const override { return fBuffer.Snapshot(); }

    bool Insert(int64 offset, const char* text, int64 length) override;
    bool Erase(int64 start, int64 end) override;
    void Clear() override;
    // Goes to the buffer without any notification, unlike the edits above.
    bool ReserveAppend(int64 length, int64 newlines) override
    {
        return fBuffer.ReserveAppend(length, newlines);
    }
    bool HasRoomToAppend(int64 length, int64 newlines) const override
    {
        return fBuffer.HasRoomToAppend(length, newlines);
    }

    // Const, so that a caller reading the buffer directly cannot change the text behind the
    // notifications.
    const TextBuffer& Buffer() const { return fBuffer; }

private:
    // The text must change only through Insert, Erase and Clear; a direct edit here would leave
    // whoever follows the notifications with stale offsets and lines.
    TextBuffer fBuffer;
};

} // namespace kit
