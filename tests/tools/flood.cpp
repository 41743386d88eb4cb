// Sends syslog lines to a UDP port on the loopback at a steady rate, as a chatty device would, for the
// end-to-end scripts: flood PORT RATE SECONDS [PREFIX]
// Lines are "PREFIX N", N counting from 1. The rate is kept by sending each millisecond's share of lines
// at once. Prints how many lines it sent; exits 1 when a send fails.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    if (argc < 4 || argc > 5) {
        fprintf(stderr, "usage: flood PORT RATE SECONDS [PREFIX]\n");
        return 2;
    }
    int port = atoi(argv[1]);
    double rate = atof(argv[2]);
    double seconds = atof(argv[3]);
    std::string prefix = argc == 5 ? argv[4] : "flood";
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        fprintf(stderr, "flood: cannot open a UDP socket: %s\n", strerror(errno));
        return 1;
    }
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto tick = std::chrono::milliseconds(1);
    long long sent = 0;
    for (auto next = start; next - start < std::chrono::duration<double>(seconds); next += tick) {
        std::this_thread::sleep_until(next);
        double elapsed = std::chrono::duration<double>(next - start).count() + 0.001;
        for (long long due = (long long)(elapsed * rate); sent < due; sent++) {
            std::string line = prefix + " " + std::to_string(sent + 1);
            // A full socket buffer on the loopback means the receiver is behind: the line is lost, as on a
            // network, and the flood goes on.
            if (sendto(fd, line.data(), line.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0
                && errno != ENOBUFS && errno != EAGAIN) {
                fprintf(stderr, "flood: cannot send to port %d: %s\n", port, strerror(errno));
                return 1;
            }
        }
    }
    close(fd);
    printf("%lld\n", sent);
    return 0;
}
