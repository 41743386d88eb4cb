#include "FamilySocket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace kit {

// What a datagram socket asks for when the system lets it go beyond net.core.rmem_max (CAP_NET_ADMIN).
// At about 1 KiB of kernel accounting per small datagram this holds several thousand of them, enough to ride
// out a burst while the reader is busy. The kernel reports (and grants) twice the figure asked for.
static const int kForcedReceiveBuffer = 8 << 20;

// The family's every-address with the port, as bind takes it.
static BNetAddress EveryAddress(int family, uint16 port)
{
    BNetAddress address;
    if (family == AF_INET6) {
        sockaddr_in6 any {};
        any.sin6_family = AF_INET6;
        any.sin6_addr = in6addr_any;
        any.sin6_port = htons(port);
        memcpy(address.WritableSockAddr(), &any, sizeof(any));
        address.SetLength(sizeof(any));
    } else {
        sockaddr_in any {};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        any.sin_port = htons(port);
        memcpy(address.WritableSockAddr(), &any, sizeof(any));
        address.SetLength(sizeof(any));
    }
    return address;
}

// An IPv4-mapped sender ([::ffff:192.0.2.10]) as the IPv4 address it stands for.
static void Unmap(BNetAddress& address)
{
    if (address.Family() != AF_INET6 || address.Length() < sizeof(sockaddr_in6))
        return;
    sockaddr_in6 mapped;
    memcpy(&mapped, address.SockAddr(), sizeof(mapped));
    if (!IN6_IS_ADDR_V4MAPPED(&mapped.sin6_addr))
        return;
    sockaddr_in plain {};
    plain.sin_family = AF_INET;
    plain.sin_port = mapped.sin6_port;
    memcpy(&plain.sin_addr, &mapped.sin6_addr.s6_addr[12], sizeof(plain.sin_addr));
    memcpy(address.WritableSockAddr(), &plain, sizeof(plain));
    address.SetLength(sizeof(plain));
}

FamilySocket::FamilySocket(int family)
    : fFamily(family)
{
}

FamilySocket::~FamilySocket()
{
    Close();
}

status_t FamilySocket::Open(int type)
{
    Close();
    fBothFamilies = false;
    fSocket = socket(fFamily, type | SOCK_CLOEXEC, 0);
    if (fSocket < 0)
        return -errno;
    if (fFamily == AF_INET6) {
        int v6Only = 1;
        if (setsockopt(fSocket, IPPROTO_IPV6, IPV6_V6ONLY, &v6Only, sizeof(v6Only)) != 0) {
            status_t status = -errno;
            Close();
            return status;
        }
    }
    fDropCount = 0;
    fDropped = 0;
    if (type == SOCK_DGRAM) {
        EnlargeReceiveBuffer();
        // Each datagram then carries the count of those dropped before it, so that none goes unsaid.
        int on = 1;
        setsockopt(fSocket, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof(on));
    }
    return B_OK;
}

status_t FamilySocket::TakeBothFamilies()
{
    int v6Only = 0;
    if (fFamily != AF_INET6 || fSocket < 0)
        return -EAFNOSUPPORT;
    if (setsockopt(fSocket, IPPROTO_IPV6, IPV6_V6ONLY, &v6Only, sizeof(v6Only)) != 0)
        return -errno;
    fBothFamilies = true;
    return B_OK;
}

void FamilySocket::CoverBy(uint16 port)
{
    CloseKeepingReason();
    fPort = port;
    fBindStatus = B_OK;
}

void FamilySocket::Close()
{
    CloseKeepingReason();
    fBindStatus = B_NO_INIT;
}

void FamilySocket::CloseKeepingReason()
{
    if (fSocket >= 0)
        close(fSocket);
    fSocket = -1;
    fBatch.reset();
}

// Only datagram sockets: fixing a stream socket's buffer would switch off the kernel's own tuning of it.
// SO_RCVBUF is capped at net.core.rmem_max without failing; SO_RCVBUFFORCE goes further where permitted
// and is simply refused elsewhere. The larger of the two stands.
void FamilySocket::EnlargeReceiveBuffer()
{
    int asked = INT_MAX / 2;
    setsockopt(fSocket, SOL_SOCKET, SO_RCVBUF, &asked, sizeof(asked));
    if (ReceiveBufferSize() < 2 * kForcedReceiveBuffer) {
        asked = kForcedReceiveBuffer;
        setsockopt(fSocket, SOL_SOCKET, SO_RCVBUFFORCE, &asked, sizeof(asked));
    }
}

int FamilySocket::ReceiveBufferSize() const
{
    int size = 0;
    socklen_t length = sizeof(size);
    if (fSocket < 0 || getsockopt(fSocket, SOL_SOCKET, SO_RCVBUF, &size, &length) != 0)
        return 0;
    return size;
}

status_t FamilySocket::Bind(uint16 port)
{
    fPort = port;
    if (fSocket < 0) {
        fBindStatus = -EBADF;
        return fBindStatus;
    }
    BNetAddress address = EveryAddress(fFamily, port);
    if (bind(fSocket, address.SockAddr(), address.Length()) != 0) {
        fBindStatus = -errno;
        return fBindStatus;
    }
    fPort = LocalAddress().Port();
    fBindStatus = B_OK;
    return B_OK;
}

BNetAddress FamilySocket::BindAddress() const
{
    return EveryAddress(fFamily, fPort);
}

BNetAddress FamilySocket::LocalAddress() const
{
    BNetAddress address;
    if (fSocket < 0)
        return address;
    socklen_t length = address.Capacity();
    if (getsockname(fSocket, address.WritableSockAddr(), &length) == 0)
        address.SetLength(length);
    return address;
}

status_t FamilySocket::SetNonBlocking(bool enable)
{
    int flags = fcntl(fSocket, F_GETFL);
    if (flags < 0)
        return -errno;
    flags = enable ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
    if (fcntl(fSocket, F_SETFL, flags) != 0)
        return -errno;
    return B_OK;
}

// A zero timeval means "no limit" to the kernel.
status_t FamilySocket::SetTimeout(bigtime_t timeout)
{
    timeval limit {};
    if (timeout != B_INFINITE_TIMEOUT && timeout > 0) {
        limit.tv_sec = time_t(timeout / 1000000);
        limit.tv_usec = suseconds_t(timeout % 1000000);
    }
    if (setsockopt(fSocket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit)) != 0)
        return -errno;
    return B_OK;
}

int32 FamilySocket::Receive(void* buffer, size_t size, BNetAddress& from, int flags, bool batched, bool wait)
{
    if (batched)
        return ReceiveBatched(buffer, size, from, wait);
    return ReceiveDirect(buffer, size, from, flags, wait);
}

int32 FamilySocket::ReceiveDirect(void* buffer, size_t size, BNetAddress& from, int flags, bool wait)
{
    if (!wait)
        flags |= MSG_DONTWAIT;
    if (size > size_t(INT32_MAX))
        size = INT32_MAX;
    iovec vector = { buffer, size };
    alignas(cmsghdr) char control[kDropCountControlSize];
    msghdr message {};
    message.msg_name = from.WritableSockAddr();
    message.msg_namelen = from.Capacity();
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    ssize_t received = recvmsg(fSocket, &message, flags);
    if (received < 0)
        return -errno;
    from.SetLength(message.msg_namelen);
    if (fBothFamilies)
        Unmap(from);
    uint32_t count = 0;
    bool carried = DropCountOf(message, count);
    TakeDropCount(carried, count);
    return int32(received);
}

// A datagram without a count came while none had been dropped yet (or the count had wrapped to exactly 0,
// which changes nothing either way).
void FamilySocket::TakeDropCount(bool carried, uint32_t count)
{
    if (!carried)
        return;
    fDropped += uint32_t(count - fDropCount);
    fDropCount = count;
}

// A slot holds as much as the largest read asked so far; a smaller read cuts the datagram just as reading
// that size from the socket would.
int32 FamilySocket::ReceiveBatched(void* buffer, size_t size, BNetAddress& from, bool wait)
{
    if (fBatch == nullptr || (fBatch->Empty() && fBatch->SlotSize() < size))
        fBatch = std::make_unique<DatagramBatch>(size);
    if (fBatch->Empty()) {
        int received = fBatch->Fill(fSocket, wait ? 0 : MSG_DONTWAIT);
        if (received < 0)
            return received;
        if (received == 0)
            return -EAGAIN;
    }

    size_t length = fBatch->Length() < size ? fBatch->Length() : size;
    memcpy(buffer, fBatch->Data(), length);
    socklen_t senderLength = fBatch->SenderLength();
    if (senderLength > from.Capacity())
        senderLength = from.Capacity();
    memcpy(from.WritableSockAddr(), &fBatch->Sender(), senderLength);
    from.SetLength(senderLength);
    if (fBothFamilies)
        Unmap(from);
    uint32_t count = 0;
    bool carried = fBatch->DropCount(count);
    TakeDropCount(carried, count);
    fBatch->Advance();
    return int32(length);
}

} // namespace kit
