#pragma once

// A UDP socket aimed at the loopback address of one family (127.0.0.1 or ::1) and a port: test traffic for
// a receiver on this machine. Each sender is used by one thread at a time.

#include <sys/socket.h>

#include <string>

class UdpSender {
public:
    explicit UdpSender(unsigned short port, int family = AF_INET);
    ~UdpSender();
    UdpSender(const UdpSender&) = delete;
    UdpSender& operator=(const UdpSender&) = delete;

    // False when the socket could not be made or aimed; for AF_INET6, on a system without IPv6. errno says
    // why.
    bool IsOpen() const { return fSocket >= 0; }
    // True when the whole datagram went.
    bool Send(const std::string& datagram);
    // For socket options and batched sends.
    int Socket() const { return fSocket; }

private:
    int fSocket = -1;
};

// One datagram from a sender of its own. False when it did not go, as on a system without IPv6.
bool SendTo(int family, unsigned short port, const std::string& datagram);
