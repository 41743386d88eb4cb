#include <NetEndpoint.h>

#include "DatagramBatch.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

// What a datagram socket asks for when the system lets it go beyond net.core.rmem_max (CAP_NET_ADMIN).
// At about 1 KiB of kernel accounting per small datagram this holds several thousand of them, enough to ride
// out a burst while the reader is busy. The kernel reports (and grants) twice the figure asked for.
static const int kForcedReceiveBuffer = 8 << 20;
// Larger reads go straight to the socket: a batch of slots that size would cost more memory than it saves.
static const size_t kLargestBatchedRead = 9216;

BNetEndpoint::BNetEndpoint(int type)
    : fType(type)
{
    Open(type);
}

BNetEndpoint::~BNetEndpoint()
{
    Close();
}

const char* BNetEndpoint::ErrorStr() const
{
    return strstatus(fError);
}

status_t BNetEndpoint::Fail(int error)
{
    fError = -error;
    return fError;
}

status_t BNetEndpoint::FailSetUp(int error)
{
    fInitStatus = Fail(error);
    return fInitStatus;
}

// IPv6 first, made to accept IPv4 as well (mapped addresses), so one socket hears every local address.
// Only where this system has no IPv6 at all does the endpoint fall back to a plain IPv4 socket.
status_t BNetEndpoint::Open(int type)
{
    Close();
    fType = type;
    fFamily = AF_INET6;
    fSocket = socket(AF_INET6, type | SOCK_CLOEXEC, 0);
    if (fSocket < 0 && errno == EAFNOSUPPORT) {
        fFamily = AF_INET;
        fSocket = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    }
    if (fSocket < 0)
        return FailSetUp(errno);

    if (fFamily == AF_INET6) {
        int v6Only = 0;
        if (setsockopt(fSocket, IPPROTO_IPV6, IPV6_V6ONLY, &v6Only, sizeof(v6Only)) != 0)
            return FailSetUp(errno);
    }
    if (type == SOCK_DGRAM)
        EnlargeReceiveBuffer();
    fInitStatus = B_OK;
    if (fNonBlocking)
        SetNonBlocking(true);
    return ApplyTimeout();
}

// Only datagram sockets: fixing a stream socket's buffer would switch off the kernel's own tuning of it.
// SO_RCVBUF is capped at net.core.rmem_max without failing; SO_RCVBUFFORCE goes further where permitted
// and is simply refused elsewhere. The larger of the two stands.
void BNetEndpoint::EnlargeReceiveBuffer()
{
    int asked = INT_MAX / 2;
    setsockopt(fSocket, SOL_SOCKET, SO_RCVBUF, &asked, sizeof(asked));
    if (ReceiveBufferSize() < 2 * kForcedReceiveBuffer) {
        asked = kForcedReceiveBuffer;
        setsockopt(fSocket, SOL_SOCKET, SO_RCVBUFFORCE, &asked, sizeof(asked));
    }
}

int BNetEndpoint::ReceiveBufferSize() const
{
    int size = 0;
    socklen_t length = sizeof(size);
    if (fSocket < 0 || getsockopt(fSocket, SOL_SOCKET, SO_RCVBUF, &size, &length) != 0)
        return 0;
    return size;
}

status_t BNetEndpoint::SetProtocol(int type)
{
    return Open(type);
}

status_t BNetEndpoint::Bind(int port)
{
    if (fInitStatus != B_OK)
        return fInitStatus;
    if (port < 0 || port > 65535)
        return FailSetUp(EINVAL);

    int result;
    if (fFamily == AF_INET6) {
        sockaddr_in6 address {};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_any;
        address.sin6_port = htons(uint16(port));
        result = bind(fSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    } else {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(uint16(port));
        result = bind(fSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    }
    if (result != 0)
        return FailSetUp(errno);
    return B_OK;
}

status_t BNetEndpoint::SetNonBlocking(bool enable)
{
    fNonBlocking = enable;
    if (fInitStatus != B_OK)
        return fInitStatus;
    int flags = fcntl(fSocket, F_GETFL);
    if (flags < 0)
        return Fail(errno);
    flags = enable ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
    if (fcntl(fSocket, F_SETFL, flags) != 0)
        return Fail(errno);
    return B_OK;
}

status_t BNetEndpoint::SetTimeout(bigtime_t timeout)
{
    fTimeout = timeout < 0 ? B_INFINITE_TIMEOUT : timeout;
    if (fInitStatus != B_OK)
        return fInitStatus;
    return ApplyTimeout();
}

// A zero timeval means "no limit" to the kernel; a zero time-out is served by MSG_DONTWAIT instead.
status_t BNetEndpoint::ApplyTimeout()
{
    timeval limit {};
    if (fTimeout != B_INFINITE_TIMEOUT && fTimeout > 0) {
        limit.tv_sec = time_t(fTimeout / 1000000);
        limit.tv_usec = suseconds_t(fTimeout % 1000000);
    }
    if (setsockopt(fSocket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit)) != 0)
        return Fail(errno);
    return B_OK;
}

void BNetEndpoint::Close()
{
    if (fSocket >= 0)
        close(fSocket);
    fSocket = -1;
    fBatch.reset();
    fInitStatus = B_NO_INIT;
}

int32 BNetEndpoint::ReceiveFrom(void* buffer, size_t size, BNetAddress& from, int flags)
{
    if (fInitStatus != B_OK)
        return WaitOutTimeout();
    if (fType == SOCK_DGRAM && flags == 0 && size <= kLargestBatchedRead)
        return ReceiveBatched(buffer, size, from);
    if (fTimeout == 0)
        flags |= MSG_DONTWAIT;
    if (size > size_t(INT32_MAX))
        size = INT32_MAX;

    socklen_t length = from.Capacity();
    ssize_t received = recvfrom(fSocket, buffer, size, flags, from.WritableSockAddr(), &length);
    if (received < 0)
        return ReceiveFailed(errno);
    from.SetLength(length);
    return int32(received);
}

int32 BNetEndpoint::ReceiveFailed(int error)
{
    if (error == EAGAIN || error == EWOULDBLOCK)
        return fNonBlocking || fTimeout == 0 ? B_WOULD_BLOCK : B_TIMED_OUT;
    return Fail(error);
}

// A slot holds as much as the largest read asked so far; a smaller read cuts the datagram just as reading
// that size from the socket would.
int32 BNetEndpoint::ReceiveBatched(void* buffer, size_t size, BNetAddress& from)
{
    if (fBatch == nullptr || (fBatch->Empty() && fBatch->SlotSize() < size))
        fBatch = std::make_unique<kit::DatagramBatch>(size);
    if (fBatch->Empty()) {
        int received = fBatch->Fill(fSocket, fTimeout == 0 ? MSG_DONTWAIT : 0);
        if (received < 0)
            return ReceiveFailed(-received);
        if (received == 0)
            return ReceiveFailed(EAGAIN);
    }

    size_t length = fBatch->Length() < size ? fBatch->Length() : size;
    memcpy(buffer, fBatch->Data(), length);
    socklen_t senderLength = fBatch->SenderLength();
    if (senderLength > from.Capacity())
        senderLength = from.Capacity();
    memcpy(from.WritableSockAddr(), &fBatch->Sender(), senderLength);
    from.SetLength(senderLength);
    fBatch->Advance();
    return int32(length);
}

// What a working socket would have done with nothing arriving: wait the time-out, then give up. Without a
// time-out there is nothing to wait for, and the failure is returned at once.
int32 BNetEndpoint::WaitOutTimeout()
{
    if (fNonBlocking || fTimeout == 0 || fTimeout == B_INFINITE_TIMEOUT)
        return fInitStatus;
    timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += time_t(fTimeout / 1000000);
    until.tv_nsec += long(fTimeout % 1000000) * 1000;
    if (until.tv_nsec >= 1000000000) {
        until.tv_sec++;
        until.tv_nsec -= 1000000000;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) { }
    return fInitStatus;
}

BNetAddress BNetEndpoint::LocalAddress() const
{
    BNetAddress address;
    if (fSocket < 0)
        return address;
    socklen_t length = address.Capacity();
    if (getsockname(fSocket, address.WritableSockAddr(), &length) == 0)
        address.SetLength(length);
    return address;
}
