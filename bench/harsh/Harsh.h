#pragma once

// A harsh syslog mix for the storage benchmarks: the shapes of sshd, firewall, web, DNS, VPN and container
// lines, filled with what packs worst in a log: addresses drawn at random from all of IPv4 and IPv6, random
// ports, and random hex keys, tokens and identifiers, as tracing, sessions and flows write them.
//
// Line n is the same on every run and every machine (a counter-based generator, no global state), as in
// bench/corpus.

#include <SupportDefs.h>

#include <string>

namespace bench {

class Harsh {
public:
    // Line n, without its "\n", as the receiver would post it.
    static void Line(int64 n, std::string& out);
};

} // namespace bench
