/*
 * Resolves a host through the system resolver, keeps the first address found with the caller's
 * port, and turns it back into text. The address family decides how the stored bytes are read, and
 * AddressText relies on HostText's empty string to tell that there is nothing to print.
 */
#include <NetAddress.h>

#include <arpa/inet.h>
#include <netdb.h>

#include <cstdio>
#include <cstring>

// Both sockaddr_in and sockaddr_in6 keep the port right after the family, in network order. An empty
// address keeps the port it was given there as well, so Port() reports it before any receive fills it.
static in_port_t* PortField(sockaddr_storage& address)
{
    return &reinterpret_cast<sockaddr_in6*>(&address)->sin6_port;
}

static in_port_t PortField(const sockaddr_storage& address)
{
    return reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port;
}

BNetAddress::BNetAddress(const char* host, unsigned short port)
{
    memset(&fAddress, 0, sizeof(fAddress));
    *PortField(fAddress) = htons(port);
    if (host == nullptr)
        return;

    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    addrinfo* found = nullptr;
    int result = getaddrinfo(host, nullptr, &hints, &found);
    if (result != 0 || found == nullptr) {
        // EAI_SYSTEM means the real reason is in errno; other resolver failures become
        // B_NAME_NOT_FOUND.
        fStatus = result == EAI_SYSTEM ? -errno : B_NAME_NOT_FOUND;
        return;
    }
    // This overwrites the port set above, and a lookup without a service carries none, so it is
    // written again below.
    memcpy(&fAddress, found->ai_addr, found->ai_addrlen);
    fLength = found->ai_addrlen;
    *PortField(fAddress) = htons(port);
    freeaddrinfo(found);
}

unsigned short BNetAddress::Port() const
{
    return ntohs(PortField(fAddress));
}

const char* BNetAddress::HostText(char* text, size_t size) const
{
    if (size == 0)
        return text;
    text[0] = '\0';
    const void* raw = nullptr;
    if (Family() == AF_INET)
        raw = &reinterpret_cast<const sockaddr_in*>(&fAddress)->sin_addr;
    else if (Family() == AF_INET6)
        raw = &reinterpret_cast<const sockaddr_in6*>(&fAddress)->sin6_addr;
    // A buffer too small for the address yields an empty string, not a cut one.
    if (raw != nullptr && inet_ntop(Family(), raw, text, socklen_t(size)) == nullptr)
        text[0] = '\0';
    return text;
}

const char* BNetAddress::AddressText(char* text, size_t size) const
{
    char host[INET6_ADDRSTRLEN];
    HostText(host, sizeof(host));
    if (host[0] == '\0') {
        if (size > 0)
            text[0] = '\0';
        return text;
    }
    // Brackets keep an IPv6 address's colons apart from the port's, as in [::1]:80.
    const char* format = Family() == AF_INET6 ? "[%s]:%u" : "%s:%u";
    snprintf(text, size, format, host, unsigned(Port()));
    return text;
}
