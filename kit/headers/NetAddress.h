#pragma once

// BNetAddress: one socket address, IPv4 or IPv6, with its port.
//
// A plain value, not thread-safe. BNetEndpoint::ReceiveFrom fills one with the sender's address.

#include <SupportDefs.h>

#include <netinet/in.h>
#include <sys/socket.h>

class BNetAddress {
public:
    // No host (null): the empty address, to be filled by a receive; its port is the one given. A host is a
    // numeric IPv4 or IPv6 address or a name, looked up at once (which may block); InitCheck tells whether
    // that worked.
    explicit BNetAddress(const char* host = nullptr, unsigned short port = 0);

    status_t InitCheck() const { return fStatus; }

    // AF_INET, AF_INET6, or AF_UNSPEC while empty.
    int Family() const { return fAddress.ss_family; }
    unsigned short Port() const;
    // The address as text without the port ("127.0.0.1", "::ffff:127.0.0.1"); empty while empty.
    const char* HostText(char* text, size_t size) const;
    // The address with its port, IPv6 in brackets ("0.0.0.0:514", "[::]:514"); empty while empty.
    const char* AddressText(char* text, size_t size) const;

    // The raw form, for the socket calls.
    const sockaddr* SockAddr() const { return reinterpret_cast<const sockaddr*>(&fAddress); }
    socklen_t Length() const { return fLength; }
    // Lets a socket call write the address; Length must be set afterwards.
    sockaddr* WritableSockAddr() { return reinterpret_cast<sockaddr*>(&fAddress); }
    socklen_t Capacity() const { return sizeof(fAddress); }
    void SetLength(socklen_t length) { fLength = length; }

private:
    sockaddr_storage fAddress;
    socklen_t fLength = 0;
    status_t fStatus = B_OK;
};
