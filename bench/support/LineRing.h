#pragma once

// The lines a storage benchmark appends, made beforehand so that the timing is the view's alone: a ring of
// a million lines, far more than one block holds, so that packing sees text as varied as a real log's.

#include <SupportDefs.h>

#include <string>
#include <string_view>
#include <vector>

namespace bench {

class LineRing {
public:
    static constexpr int64 kLines = int64(1) << 20;

    // `make(n, line)` puts line n, without its "\n", into `line`; it is asked for 0, 1, ... in turn.
    template <typename Make> explicit LineRing(const Make& make)
    {
        std::string line;
        fStarts.push_back(0);
        for (int64 i = 0; i < kLines; i++) {
            make(i, line);
            fBytes += line;
            fStarts.push_back(int64(fBytes.size()));
        }
    }

    // Line n, going round the ring.
    std::string_view Line(int64 n) const
    {
        size_t i = size_t(n & (kLines - 1));
        return std::string_view(fBytes).substr(size_t(fStarts[i]), size_t(fStarts[i + 1] - fStarts[i]));
    }

private:
    std::string fBytes;
    std::vector<int64> fStarts; // kLines + 1
};

} // namespace bench
