/*
 * Connects a datagram socket to a loopback port once, so that each later send needs no address.
 */
#include "UdpSender.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>

namespace {

int Aim(int socket, int family, unsigned short port)
{
    // Any family other than AF_INET6 is addressed as IPv4.
    if (family == AF_INET6) {
        sockaddr_in6 address {};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        address.sin6_port = htons(port);
        return connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    sockaddr_in address {};
    address.sin_family = AF_INET;
    // This constant is in host byte order and needs converting, unlike in6addr_loopback.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

} // namespace

UdpSender::UdpSender(unsigned short port, int family)
    : fSocket(socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0))
{
    if (fSocket >= 0 && Aim(fSocket, family, port) != 0) {
        // close may overwrite errno, so the reason connect failed is kept across it.
        int error = errno;
        close(fSocket);
        fSocket = -1;
        errno = error;
    }
}

UdpSender::~UdpSender()
{
    if (fSocket >= 0)
        close(fSocket);
}

bool UdpSender::Send(const std::string& datagram)
{
    // An empty datagram counts as sent: send returns 0, which equals its size.
    return fSocket >= 0 && send(fSocket, datagram.data(), datagram.size(), 0) == ssize_t(datagram.size());
}

bool SendTo(int family, unsigned short port, const std::string& datagram)
{
    return UdpSender(port, family).Send(datagram);
}
