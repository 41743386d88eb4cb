#pragma once

// One socket of one address family under a BNetEndpoint, with the datagrams its last batched read took.
//
// Used by the endpoint's thread only. Every call returns B_OK, a byte count, or a negated errno value;
// -EAGAIN means nothing was waiting (or the socket's time-out passed), which the endpoint turns into the
// code its caller expects.

#include "DatagramBatch.h"

#include <NetAddress.h>
#include <SupportDefs.h>

#include <memory>

namespace kit {

class FamilySocket {
public:
    // AF_INET or AF_INET6; an IPv6 socket takes IPv6 only, so that IPv4 is free for its neighbour, unless
    // TakeBothFamilies says otherwise.
    explicit FamilySocket(int family);
    ~FamilySocket();

    FamilySocket(const FamilySocket&) = delete;
    FamilySocket& operator=(const FamilySocket&) = delete;

    // Closes what was there and makes a new socket of the type, close-on-exec; a datagram socket gets as
    // large a receive buffer as the system allows. -EAFNOSUPPORT where this system lacks the family.
    status_t Open(int type);
    void Close();
    // Closes a socket Bind could not bind; BindStatus keeps the reason.
    void CloseKeepingReason();
    // Before Bind, on an IPv6 socket: it is to take IPv4 as well (IPV6_V6ONLY off). IPv4 senders then come as
    // IPv4-mapped addresses, which Receive hands out as the IPv4 addresses they are.
    status_t TakeBothFamilies();
    // An IPv4 socket whose port the IPv6 neighbour took for both families: closed, yet bound as far as
    // BindStatus and BindAddress tell, to the port given.
    void CoverBy(uint16 port);
    bool IsOpen() const { return fSocket >= 0; }
    bool IsBound() const { return fSocket >= 0 && fBindStatus == B_OK; }
    int Descriptor() const { return fSocket; }
    int Family() const { return fFamily; }

    // Binds to the port on the family's every-address (0.0.0.0 or [::]). The outcome stays for BindStatus:
    // B_NO_INIT until a Bind, and again once the socket is closed (but see CloseKeepingReason) or made anew.
    status_t Bind(uint16 port);
    status_t BindStatus() const { return fBindStatus; }
    // The every-address of the family with the port Bind was asked for (or, once bound, got).
    BNetAddress BindAddress() const;
    BNetAddress LocalAddress() const;
    int ReceiveBufferSize() const;

    status_t SetNonBlocking(bool enable);
    // SO_RCVTIMEO in microseconds; B_INFINITE_TIMEOUT or 0 leave a receive unbounded (0 is served by the
    // caller with wait = false).
    status_t SetTimeout(bigtime_t timeout);

    // True while datagrams taken by an earlier batched read are still to be handed out.
    bool HasBatchInHand() const { return fBatch != nullptr && !fBatch->Empty(); }
    // Every datagram of the last batched read handed out, and that read found the socket emptied.
    bool Drained() const { return fBatch != nullptr && fBatch->Empty() && fBatch->CameShort(); }
    // One datagram, cut at size bytes. Batched reads take every datagram waiting in one system call and hand
    // them out in order; direct ones read the socket with the flags. With wait false nothing blocks.
    int32 Receive(void* buffer, size_t size, BNetAddress& from, int flags, bool batched, bool wait);
    // Datagrams the kernel dropped on this socket since it was opened (its receive buffer was full), as
    // counted up to the datagram Receive handed out last: the count travels with each datagram, so the
    // drops after the last one are known only once another arrives.
    uint64 Dropped() const { return fDropped; }

private:
    void EnlargeReceiveBuffer();
    int32 ReceiveBatched(void* buffer, size_t size, BNetAddress& from, bool wait);
    int32 ReceiveDirect(void* buffer, size_t size, BNetAddress& from, int flags, bool wait);
    void TakeDropCount(bool carried, uint32_t count);

    const int fFamily;
    int fSocket = -1;
    bool fBothFamilies = false;
    uint16 fPort = 0;
    status_t fBindStatus = B_NO_INIT;
    std::unique_ptr<DatagramBatch> fBatch;
    // The kernel's count is 32 bits and wraps; fDropped adds up its steps.
    uint32_t fDropCount = 0;
    uint64 fDropped = 0;
};

} // namespace kit
