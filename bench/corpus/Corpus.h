#pragma once

// A realistic syslog corpus for the benchmarks: lines as routers, switches, firewalls and Linux daemons send
// them, from a few hundred message templates filled with varying hosts, numbers, addresses and times.
//
// Line n is the same on every run and every machine (a counter-based generator, no global state), so any
// thread may make any line, and a benchmark can make lines ahead or on the fly.

#include <SupportDefs.h>

#include <string>

namespace bench {

class Corpus {
public:
    // Line n, without its "\n", as the receiver would post it: RFC 3164 with priority, time, host and tag.
    static std::string Line(int64 n);
    // The same into `out`, replacing what it held (no allocation once `out` has grown).
    static void Line(int64 n, std::string& out);
    // How many templates the lines are made from.
    static int TemplateCount();
};

} // namespace bench
