#pragma once

// UTF-8 as the kit handles it: text is stored and passed as UTF-8 bytes, drawn one cell per character.
// A byte that does not begin a well-formed sequence counts as one character of its own (shown as itself,
// Latin-1), so that any bytes at all can be measured, stepped through and drawn.

#include <SupportDefs.h>

#include <string>
#include <string_view>

namespace kit::utf8 {

// How many bytes a sequence that starts with the byte takes: 1 for ASCII and for a byte that starts none.
inline size_t SequenceLength(uint8 lead)
{
    return lead < 0x80                ? 1
        : lead >= 0xF0 && lead < 0xF5 ? 4
        : lead >= 0xE0 && lead < 0xF0 ? 3
        : lead >= 0xC2 && lead < 0xE0 ? 2
                                      : 1;
}

// The length of the character that starts at `offset` (1 for a malformed byte), 0 at the end.
inline size_t CharLength(std::string_view text, size_t offset)
{
    if (offset >= text.size())
        return 0;
    size_t length = SequenceLength(uint8(text[offset]));
    if (length == 1 || offset + length > text.size())
        return 1;
    for (size_t i = 1; i < length; i++) {
        if ((uint8(text[offset + i]) & 0xC0) != 0x80)
            return 1;
    }
    return length;
}

// The code point that starts at `offset`; a malformed byte is its own value.
inline uint32 CodeAt(std::string_view text, size_t offset)
{
    size_t length = CharLength(text, offset);
    uint8 lead = uint8(text[offset]);
    if (length == 1)
        return lead;
    uint32 code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; i++)
        code = (code << 6) | (uint8(text[offset + i]) & 0x3F);
    return code;
}

// The length of the text without the start of a character its end cuts short (text cut at a byte limit).
inline size_t WholeLength(std::string_view text)
{
    size_t end = text.size();
    for (size_t back = 1; back <= 3 && back <= end; back++) {
        uint8 byte = uint8(text[end - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        return SequenceLength(byte) > back ? end - back : end;
    }
    return end;
}

// Where the character before `offset` starts.
inline size_t PreviousStart(std::string_view text, size_t offset)
{
    if (offset == 0)
        return 0;
    for (size_t back = 1; back <= 4 && back <= offset; back++) {
        size_t start = offset - back;
        if (CharLength(text, start) == back)
            return start;
    }
    return offset - 1;
}

inline size_t CountChars(std::string_view text)
{
    size_t count = 0;
    for (size_t offset = 0; offset < text.size(); offset += CharLength(text, offset))
        count++;
    return count;
}

inline void Append(std::string* out, uint32 code)
{
    if (code < 0x80) {
        *out += char(code);
    } else if (code < 0x800) {
        *out += char(0xC0 | (code >> 6));
        *out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out += char(0xE0 | (code >> 12));
        *out += char(0x80 | ((code >> 6) & 0x3F));
        *out += char(0x80 | (code & 0x3F));
    } else if (code < 0x110000) {
        *out += char(0xF0 | (code >> 18));
        *out += char(0x80 | ((code >> 12) & 0x3F));
        *out += char(0x80 | ((code >> 6) & 0x3F));
        *out += char(0x80 | (code & 0x3F));
    }
}

} // namespace kit::utf8
