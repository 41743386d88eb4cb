// Feeds arbitrary datagrams to CleanDatagram and checks what every line must be: as long as the datagram,
// NUL-terminated right after it, made only of bytes 0x20 to 0x7F, with those bytes kept where they were and
// every other byte turned into a space.

#include "Syslog.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

static bool Printable(uint8_t byte)
{
    return byte >= 0x20 && byte <= 0x7F;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char> line(data, data + size);
    line.push_back('x'); // room for the NUL, and proof that it is written
    CleanDatagram(line.data(), size);

    if (line[size] != '\0' || strlen(line.data()) != size)
        abort();
    for (size_t i = 0; i < size; i++) {
        uint8_t cleaned = uint8_t(line[i]);
        if (!Printable(cleaned))
            abort();
        if (cleaned != (Printable(data[i]) ? data[i] : ' '))
            abort();
    }
    return 0;
}
