#pragma once

// Words as a reader of logs means them, for double clicks and word moves in the log and in text fields.
//
// A word is a run of letters and digits (and bytes beyond ASCII, which are letters of some script) that may
// hold the joiners . : - / _ @ % + ~ # inside it and at its start: an address (10.1.2.3, fe80::1,
// 00:1b:21:0a:5c:7e), an interface (ge-0/0/1, GigabitEthernet1/0/2), a host name, a path or a tag
// (%LINK-3-UPDOWN). Joiners at its end do not belong to it: "ge-0/0/1:" is the word "ge-0/0/1" and the
// punctuation ":". Every character plays one role (a space, a word's or punctuation's), and a double click
// takes the run of characters of one role around it.
//
// The functions read a line through `at(i)`, any callable that gives the byte at index i; `end` is where the
// line ends. Lines are a log's, short: a joiner's role is found by looking past the joiners after it.

#include <SupportDefs.h>

#include <cctype>
#include <cstring>

namespace kit::words {

enum class Role { Space, Word, Punctuation };

inline bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

inline bool IsLetter(char c)
{
    unsigned char byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || std::isalnum(byte) != 0;
}

inline bool IsJoiner(char c)
{
    return c != '\0' && std::strchr(".:-/_@%+~#", c) != nullptr;
}

template <typename At> Role RoleAt(const At& at, int64 index, int64 end)
{
    char c = at(index);
    if (IsSpace(c))
        return Role::Space;
    if (IsLetter(c))
        return Role::Word;
    if (!IsJoiner(c))
        return Role::Punctuation;
    for (int64 next = index + 1; next < end; next++) {
        char after = at(next);
        if (!IsJoiner(after))
            return IsLetter(after) ? Role::Word : Role::Punctuation;
    }
    return Role::Punctuation;
}

// Where the run of one role that holds `index` starts, no earlier than `begin`.
template <typename At> int64 RunStart(const At& at, int64 begin, int64 index, int64 end)
{
    Role role = RoleAt(at, index, end);
    while (index > begin && RoleAt(at, index - 1, end) == role)
        index--;
    return index;
}

// Where that run ends (just after its last character).
template <typename At> int64 RunEnd(const At& at, int64 index, int64 end)
{
    Role role = RoleAt(at, index, end);
    while (index < end && RoleAt(at, index, end) == role)
        index++;
    return index;
}

} // namespace kit::words
