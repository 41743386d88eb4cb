#pragma once

// BNetEndpoint: one socket, TCP or UDP, over IPv6 with IPv4 alongside.
//
// An endpoint is used by one thread at a time; nothing here takes a lock. Its socket is close-on-exec and is
// closed by Close or the destructor.
//
// Errors: every call returns B_OK (or a byte count) or a negated errno value. Error() and ErrorStr() keep the
// most recent failure for a caller that wants to say why. InitCheck() is B_OK only while every set-up step
// (making the socket, SetProtocol, Bind) has worked; calls on an endpoint whose set-up failed do nothing and
// return that first failure, so its text survives the calls after it.

#include <NetAddress.h>
#include <SupportDefs.h>

#include <sys/socket.h>

#include <memory>

namespace kit {
struct DatagramBatch;
}

class BNetEndpoint {
public:
    // A socket of the type (SOCK_STREAM or SOCK_DGRAM): IPv6, accepting IPv4 too, or plain IPv4 where this
    // system has no IPv6. A datagram socket's receive buffer is made as large as the system allows, so that
    // bursts wait in it rather than being dropped.
    explicit BNetEndpoint(int type = SOCK_STREAM);
    ~BNetEndpoint();

    BNetEndpoint(const BNetEndpoint&) = delete;
    BNetEndpoint& operator=(const BNetEndpoint&) = delete;

    status_t InitCheck() const { return fInitStatus; }
    status_t Error() const { return fError; }
    const char* ErrorStr() const;

    // Closes the socket and makes a new one of the type; the time-out and blocking mode carry over.
    status_t SetProtocol(int type);
    // Binds to the port (0: any free one) on every local address, IPv4 and IPv6 alike.
    status_t Bind(int port = 0);
    status_t SetNonBlocking(bool enable = true);
    // Bounds every blocking receive to the timeout in microseconds; B_INFINITE_TIMEOUT (or a negative value)
    // lets a receive wait without limit, 0 makes it return at once.
    status_t SetTimeout(bigtime_t timeout);
    void Close();

    // One datagram (UDP) or what is there (TCP), at most size bytes; the rest of a longer datagram is
    // dropped. Returns the byte count, which may be 0 for an empty datagram, or a negative code:
    // B_TIMED_OUT after the time-out, B_WOULD_BLOCK when non-blocking and nothing is there.
    // On an endpoint whose set-up failed a blocking receive still waits out its time-out before it fails,
    // so a loop around it does not spin.
    //
    // A datagram socket read with flags 0 takes, in one system call, every datagram already waiting (up to
    // a batch), and hands them out one per call, in order; a datagram still waits no longer than it would.
    // The batch's slots are as large as the size asked, so a datagram is cut exactly where a direct read
    // would cut it, as long as the size stays the same from call to call (a larger size takes effect once
    // the batch in hand is used up). Datagrams in hand are dropped by Close, like those still queued in the
    // socket.
    int32 ReceiveFrom(void* buffer, size_t size, BNetAddress& from, int flags = 0);

    // The address the socket is bound to (after Bind: the port it got); empty when it is not bound.
    BNetAddress LocalAddress() const;
    int Socket() const { return fSocket; }
    int Type() const { return fType; }
    // The receive buffer the system granted, in bytes, as it reports it.
    int ReceiveBufferSize() const;

private:
    status_t Open(int type);
    status_t Fail(int error);
    status_t FailSetUp(int error);
    void EnlargeReceiveBuffer();
    status_t ApplyTimeout();
    int32 WaitOutTimeout();
    int32 ReceiveBatched(void* buffer, size_t size, BNetAddress& from);
    int32 ReceiveFailed(int error);

    int fSocket = -1;
    int fType;
    int fFamily = AF_UNSPEC;
    bool fNonBlocking = false;
    bigtime_t fTimeout = B_INFINITE_TIMEOUT;
    status_t fInitStatus = B_NO_INIT;
    status_t fError = B_OK;
    std::unique_ptr<kit::DatagramBatch> fBatch;
};
