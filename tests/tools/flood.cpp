// Sends numbered syslog-like datagrams to UDP 127.0.0.1:514 for the end-to-end scripts, or prints the lines
// they would be, so that a script can compare what the log shows with what was sent.
//
// Usage: flood [--random] [--length N] [--rate N] [--first N] [--print] COUNT TAG
//   --random  the rest of each line is random printable bytes, which hardly compress; otherwise it is
//             log-like text, which does
//   --length  bytes per line (default 120)
//   --rate    lines per second at most (default: as fast as the socket takes them)
//   --first   the number of the first line (default 1)
//   --print   print the lines, one a line, instead of sending them
// Each line is "TAG NNNNNNNN " and then filler up to its length; line n is the same on every run.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

uint64_t Mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

std::string Line(const std::string& tag, long n, size_t length, bool random)
{
    char head[64];
    snprintf(head, sizeof head, "%s %08ld ", tag.c_str(), n);
    std::string line = head;
    uint64_t state = Mix(uint64_t(n));
    static const char* const kWords[] = { "link", "up", "down", "on", "port", "Gi1/0/", "vlan", "from",
        "10.0.", "accepted", "session", "for", "user", "admin" };
    while (line.size() < length) {
        state = Mix(state);
        if (random)
            line += char(' ' + state % 95);
        else
            line += std::string(kWords[state % 14]) + std::to_string(state % 48) + ' ';
    }
    line.resize(length);
    return line;
}

int Usage()
{
    fprintf(stderr, "usage: flood [--random] [--length N] [--rate N] [--first N] [--print] COUNT TAG\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    bool random = false;
    bool print = false;
    size_t length = 120;
    long rate = 0;
    long first = 1;
    int i = 1;
    for (; i < argc && strncmp(argv[i], "--", 2) == 0; i++) {
        std::string option = argv[i];
        if (option == "--random")
            random = true;
        else if (option == "--print")
            print = true;
        else if (option == "--length" && i + 1 < argc)
            length = size_t(atol(argv[++i]));
        else if (option == "--rate" && i + 1 < argc)
            rate = atol(argv[++i]);
        else if (option == "--first" && i + 1 < argc)
            first = atol(argv[++i]);
        else
            return Usage();
    }
    if (argc - i != 2)
        return Usage();
    long count = atol(argv[i]);
    std::string tag = argv[i + 1];

    int fd = -1;
    sockaddr_in to = {};
    if (!print) {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        to.sin_family = AF_INET;
        to.sin_port = htons(514);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0) {
            perror("flood: socket");
            return 1;
        }
    }
    // Paced a millisecond's worth at a time: a slow stream arrives line by line, as a quiet device's does.
    const long batch = std::clamp(rate / 1000, 1l, 100l);
    auto start = std::chrono::steady_clock::now();
    for (long n = first; n < first + count; n++) {
        std::string line = Line(tag, n, length, random);
        if (print) {
            fwrite(line.data(), 1, line.size(), stdout);
            fputc('\n', stdout);
            continue;
        }
        // A full socket buffer (no one reading fast enough) is the receiver's loss to count, not ours.
        sendto(fd, line.data(), line.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        if (rate > 0 && (n - first) % batch == batch - 1)
            std::this_thread::sleep_until(
                start + std::chrono::microseconds((n - first + 1) * 1000000 / rate));
    }
    return 0;
}
