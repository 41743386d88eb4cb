#pragma once

// What the benchmarks' line generators (bench/corpus, bench/harsh) share: draws made from a seed alone
// (a line's number), so that any thread may make any line in any order, and message templates filled
// field by field.

#include <SupportDefs.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace bench {

// splitmix64: a good 64-bit mix of a counter, so that any line's draws are at hand without any state.
inline uint64 Mix(uint64 x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The draws of one line, one after another.
class Draws {
public:
    explicit Draws(uint64 seed)
        : fState(Mix(seed))
    {
    }
    uint64 Next() { return fState = Mix(fState); }
    int Below(int bound) { return int(Next() % uint64(bound)); }
    // Skewed toward 0: a few values are common, as a few hosts and messages dominate a real log.
    int Skewed(int bound)
    {
        double u = double(Next() >> 11) / double(uint64(1) << 53);
        return int(u * u * u * bound);
    }

private:
    uint64 fState;
};

inline void Append(std::string& out, const char* format, auto... values)
{
    char text[128];
    int length = snprintf(text, sizeof text, format, values...);
    out.append(text, size_t(length));
}

// Appends `text` to `out` with each {name} in it replaced by what `field(out, name)` appends; a brace whose
// name it refuses (returning false) stays as text.
template <typename Field> void Fill(std::string& out, std::string_view text, const Field& field)
{
    while (!text.empty()) {
        size_t open = text.find('{');
        out.append(text.substr(0, open));
        if (open == std::string_view::npos)
            return;
        text.remove_prefix(open);
        size_t close = text.find('}');
        if (close != std::string_view::npos && field(out, text.substr(1, close - 1))) {
            text.remove_prefix(close + 1);
        } else {
            out += '{';
            text.remove_prefix(1);
        }
    }
}

} // namespace bench
