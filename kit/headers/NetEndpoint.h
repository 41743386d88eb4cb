#pragma once

// BNetEndpoint: a TCP or UDP endpoint on both address families. A UDP endpoint binds one socket for both
// where the system allows it (IPv6 with IPV6_V6ONLY off), so that datagrams come out in the order they
// arrived, whichever family they came by. Otherwise, and for TCP, it holds two sockets under the one
// object: an IPv4 socket and an IPv6 socket that takes IPv6 only. Another program holding a port on one
// family (a daemon's 0.0.0.0:514) then leaves the other family to this endpoint.
//
// An endpoint is used by one thread at a time; nothing here takes a lock. Its sockets are close-on-exec and
// are closed by Close or the destructor.
//
// Errors: every call returns B_OK (or a byte count) or a negated errno value. Error() and ErrorStr() keep the
// most recent failure for a caller that wants to say why. InitCheck() is B_OK only while every set-up step
// (making the sockets, SetProtocol, Bind) has worked for at least one family; calls on an endpoint whose
// set-up failed do nothing and return that first failure, so its text survives the calls after it.

#include <NetAddress.h>
#include <SupportDefs.h>

#include <sys/socket.h>

#include <memory>

namespace kit {
class FamilySocket;
}

class BNetEndpoint {
public:
    // A socket of the type (SOCK_STREAM or SOCK_DGRAM) for each family this system has. A datagram socket's
    // receive buffer is made as large as the system allows, so that bursts wait in it rather than being
    // dropped.
    explicit BNetEndpoint(int type = SOCK_STREAM);
    ~BNetEndpoint();

    BNetEndpoint(const BNetEndpoint&) = delete;
    BNetEndpoint& operator=(const BNetEndpoint&) = delete;

    status_t InitCheck() const { return fInitStatus; }
    status_t Error() const { return fError; }
    const char* ErrorStr() const;

    // Closes the sockets and makes new ones of the type; the time-out and blocking mode carry over.
    status_t SetProtocol(int type);
    // Binds to the port on every local address: 0.0.0.0 and [::], with one socket for both where it can be
    // had (UDP), else family by family. Port 0 asks for one free on both. Succeeds when at least one family
    // could be had; then the other's socket is closed and BindStatus says why it could not be bound (also
    // kept in Error). Fails, with the IPv4 reason where there is one, only when neither could.
    status_t Bind(int port = 0);
    // How Bind went on one family (AF_INET or AF_INET6): B_OK once bound, the reason it could not be, or
    // B_NO_INIT before Bind and where this system has no socket of that family.
    status_t BindStatus(int family) const;
    // The address Bind asks for on one family, 0.0.0.0 or [::], with the port asked (or, once bound, got);
    // empty where this system has no socket of that family.
    BNetAddress BindAddress(int family) const;
    status_t SetNonBlocking(bool enable = true);
    // Bounds every blocking receive to the timeout in microseconds; B_INFINITE_TIMEOUT (or a negative value)
    // lets a receive wait without limit, 0 makes it return at once.
    status_t SetTimeout(bigtime_t timeout);
    void Close();

    // One datagram (UDP) or what is there (TCP), at most size bytes, from whichever bound socket has one;
    // the rest of a longer datagram is dropped. A sender is given as IPv4 or IPv6, never IPv4-mapped. Returns
    // the byte count, which may be 0 for an empty datagram, or a negative code: B_TIMED_OUT after the
    // time-out, B_WOULD_BLOCK when non-blocking and nothing is there. On an endpoint whose set-up failed a
    // blocking receive still waits out its time-out before it fails, so a loop around it does not spin.
    //
    // A datagram socket read with flags 0 takes, in one system call, every datagram already waiting on one
    // socket (up to a batch), and hands them out one per call, in order; a datagram still waits no longer
    // than it would. With one socket for both families the datagrams come in the order they arrived, and
    // the receive waits in that socket alone. With two sockets they take turns batch by batch, so a flood on
    // one family delays the other's datagrams by one batch at most; each family's datagrams keep their order.
    // The batch's slots are as large as the size asked, so a datagram is cut exactly where a direct read
    // would cut it, as long as the size stays the same from call to call (a larger size takes effect once
    // the batch in hand is used up). Datagrams in hand are dropped by Close, like those still queued in the
    // sockets.
    int32 ReceiveFrom(void* buffer, size_t size, BNetAddress& from, int flags = 0);
    // Datagrams the system dropped on the endpoint's sockets because their receive buffers were full, in all
    // since the sockets were made (SetProtocol makes them anew). The kernel's count comes with each datagram,
    // as it stood when that datagram was queued: after a ReceiveFrom this counts every datagram lost before
    // the one just received on its socket, so a reader that compares it after each receive says each loss
    // at the place in the stream where it happened. Drops after the last datagram show once the next one
    // comes.
    uint64 LostDatagrams() const;

    // The address the first socket is bound to (after Bind: the port it got; [::] for one socket of both
    // families, else IPv4's where that family is bound); empty when the endpoint has no socket.
    BNetAddress LocalAddress() const;
    // The socket of the family (for both families, the one socket that takes them), or with AF_UNSPEC the
    // first the endpoint holds (IPv4's where it has one of its own); -1 when there is none.
    int Socket(int family = AF_UNSPEC) const;
    int Type() const { return fType; }
    // The receive buffer the system granted the first socket, in bytes, as it reports it.
    int ReceiveBufferSize() const;

private:
    static const int kFamilies = 2;

    status_t Open(int type);
    status_t Fail(int error);
    status_t FailSetUp(int error);
    bool BindBothAtOnce(uint16 port);
    status_t BindFamilies(uint16 port);
    kit::FamilySocket* Find(int family) const;
    kit::FamilySocket* First() const;
    kit::FamilySocket* SoleSocket() const;
    int32 ReceiveEither(void* buffer, size_t size, BNetAddress& from, int flags, bool batched);
    status_t WaitForEither(bigtime_t deadline);
    int32 WaitOutTimeout();
    int32 ReceiveFailed(int error);

    // IPv4 first, then IPv6; a socket stays closed where this system lacks its family.
    std::unique_ptr<kit::FamilySocket> fSockets[kFamilies];
    // Which socket is read first when both may have datagrams: the one not served last.
    int fTurn = 0;
    // The socket that gave the last datagram.
    int fServed = 0;
    int fType;
    // The IPv6 socket is bound for both families; the IPv4 one is closed.
    bool fBothAtOnce = false;
    bool fNonBlocking = false;
    bigtime_t fTimeout = B_INFINITE_TIMEOUT;
    status_t fInitStatus = B_NO_INIT;
    status_t fError = B_OK;
};
