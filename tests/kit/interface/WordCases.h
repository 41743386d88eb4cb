#pragma once

// What a double click takes in a log line, for the rule itself, the log view and the text field alike: the
// line, where the click lands (a character of it, by its index) and the word taken.

struct WordCase {
    const char* line;
    int at;
    const char* word;
};

inline constexpr WordCase kWordCases[] = {
    { "ge-0/0/1: down", 5, "ge-0/0/1" },
    { "ge-0/0/1: down", 8, ":" },
    { "%LINK-3-UPDOWN: Interface", 0, "%LINK-3-UPDOWN" },
    { "%LINK-3-UPDOWN: Interface", 9, "%LINK-3-UPDOWN" },
    { "from 10.1.2.3, port 22", 7, "10.1.2.3" },
    { "sshd[4041]: Accepted", 1, "sshd" },
    { "sshd[4041]: Accepted", 6, "4041" },
    { "sshd[4041]: Accepted", 9, "]:" },
    { "src fe80::1%eth0 up", 8, "fe80::1%eth0" },
    { "::1 loopback", 0, "::1" },
    { "mac 00:1b:21:0a:5c:7e.", 10, "00:1b:21:0a:5c:7e" },
    { "on GigabitEthernet1/0/2, changed", 5, "GigabitEthernet1/0/2" },
    { "by admin@host.example.org: ok", 6, "admin@host.example.org" },
    { "wait...", 5, "..." },
    { "a   b", 2, "   " },
};
