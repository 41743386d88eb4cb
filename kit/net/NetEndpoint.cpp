#include <NetEndpoint.h>

#include "FamilySocket.h"

#include <poll.h>

#include <cerrno>
#include <ctime>

// Larger reads go straight to the socket: a batch of slots that size would cost more memory than it saves.
static const size_t kLargestBatchedRead = 9216;
// Port 0 takes a free port on IPv4 and asks IPv6 for the same one, which something may hold there; then
// both start again on another.
static const int kFreePortTries = 16;

static timespec Deadline(bigtime_t timeout)
{
    timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += time_t(timeout / 1000000);
    until.tv_nsec += long(timeout % 1000000) * 1000;
    if (until.tv_nsec >= 1000000000) {
        until.tv_sec++;
        until.tv_nsec -= 1000000000;
    }
    return until;
}

BNetEndpoint::BNetEndpoint(int type)
    : fSockets { std::make_unique<kit::FamilySocket>(AF_INET), std::make_unique<kit::FamilySocket>(AF_INET6) }
    , fType(type)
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

// A family this system lacks is left out; any other failure to make a socket fails the set-up, since
// the endpoint would then hear less than the system could.
status_t BNetEndpoint::Open(int type)
{
    Close();
    fType = type;
    int opened = 0;
    for (auto& socket : fSockets) {
        status_t status = socket->Open(type);
        if (status == B_OK)
            opened++;
        else if (status != -EAFNOSUPPORT)
            return FailSetUp(-status);
    }
    if (opened == 0)
        return FailSetUp(EAFNOSUPPORT);

    fInitStatus = B_OK;
    if (fNonBlocking)
        SetNonBlocking(true);
    return SetTimeout(fTimeout);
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
    if (BindBothAtOnce(uint16(port)))
        return B_OK;
    if (fInitStatus != B_OK)
        return fInitStatus;

    status_t failure = BindFamilies(uint16(port));
    for (int tries = 1; failure == -EADDRINUSE && port == 0 && tries < kFreePortTries; tries++) {
        if (Open(fType) != B_OK)
            return fInitStatus;
        failure = BindFamilies(0);
    }
    if (!fSockets[0]->IsBound() && !fSockets[1]->IsBound())
        return FailSetUp(-failure);

    // Only what is bound is listened on; the other family's reason stays for BindStatus.
    for (auto& socket : fSockets) {
        if (socket->IsOpen() && !socket->IsBound())
            socket->CloseKeepingReason();
    }
    if (failure != B_OK)
        Fail(-failure);
    return B_OK;
}

// A datagram endpoint takes both families on its IPv6 socket where the system lets it: datagrams then come
// out in the order they arrived, whichever family they came by, and a receive waits in that one socket.
// Where the bind fails (another program holds the port on either family, or the system refuses it), the
// sockets are made anew and the families are bound one by one, each keeping its own reason.
bool BNetEndpoint::BindBothAtOnce(uint16 port)
{
    if (fType != SOCK_DGRAM || !fSockets[0]->IsOpen() || !fSockets[1]->IsOpen())
        return false;
    kit::FamilySocket& both = *fSockets[1];
    if (both.TakeBothFamilies() == B_OK && both.Bind(port) == B_OK) {
        fSockets[0]->CoverBy(both.LocalAddress().Port());
        fBothAtOnce = true;
        return true;
    }
    Open(fType);
    return false;
}

// Binds every socket there is; port 0 goes to the first, and the port it got to the second. Returns the first
// failure, B_OK when every socket is bound.
status_t BNetEndpoint::BindFamilies(uint16 port)
{
    status_t failure = B_OK;
    for (auto& socket : fSockets) {
        if (!socket->IsOpen())
            continue;
        status_t status = socket->Bind(port);
        if (status == B_OK && port == 0)
            port = socket->LocalAddress().Port();
        if (status != B_OK && failure == B_OK)
            failure = status;
    }
    return failure;
}

status_t BNetEndpoint::BindStatus(int family) const
{
    kit::FamilySocket* socket = Find(family);
    return socket != nullptr ? socket->BindStatus() : B_NO_INIT;
}

BNetAddress BNetEndpoint::BindAddress(int family) const
{
    kit::FamilySocket* socket = Find(family);
    if (socket == nullptr || (!socket->IsOpen() && socket->BindStatus() == B_NO_INIT))
        return BNetAddress();
    return socket->BindAddress();
}

kit::FamilySocket* BNetEndpoint::Find(int family) const
{
    for (auto& socket : fSockets) {
        if (socket->Family() == family)
            return socket.get();
    }
    return nullptr;
}

kit::FamilySocket* BNetEndpoint::First() const
{
    for (auto& socket : fSockets) {
        if (socket->IsOpen())
            return socket.get();
    }
    return nullptr;
}

// The one socket to read when the endpoint holds only one (the other family is missing, or could not be
// bound); null when it holds two.
kit::FamilySocket* BNetEndpoint::SoleSocket() const
{
    if (fSockets[0]->IsOpen() != fSockets[1]->IsOpen())
        return First();
    return nullptr;
}

status_t BNetEndpoint::SetNonBlocking(bool enable)
{
    fNonBlocking = enable;
    if (fInitStatus != B_OK)
        return fInitStatus;
    for (auto& socket : fSockets) {
        if (!socket->IsOpen())
            continue;
        status_t status = socket->SetNonBlocking(enable);
        if (status != B_OK)
            return Fail(-status);
    }
    return B_OK;
}

// A zero time-out is served by reading without waiting, not by the socket option.
status_t BNetEndpoint::SetTimeout(bigtime_t timeout)
{
    fTimeout = timeout < 0 ? B_INFINITE_TIMEOUT : timeout;
    if (fInitStatus != B_OK)
        return fInitStatus;
    for (auto& socket : fSockets) {
        if (!socket->IsOpen())
            continue;
        status_t status = socket->SetTimeout(fTimeout);
        if (status != B_OK)
            return Fail(-status);
    }
    return B_OK;
}

void BNetEndpoint::Close()
{
    for (auto& socket : fSockets)
        socket->Close();
    fBothAtOnce = false;
    fInitStatus = B_NO_INIT;
}

int32 BNetEndpoint::ReceiveFrom(void* buffer, size_t size, BNetAddress& from, int flags)
{
    if (fInitStatus != B_OK)
        return WaitOutTimeout();
    bool batched = fType == SOCK_DGRAM && flags == 0 && size <= kLargestBatchedRead;
    // A batch in hand is handed out whole before either socket is read again: each family keeps its order.
    for (auto& socket : fSockets) {
        if (batched && socket->HasBatchInHand())
            return socket->Receive(buffer, size, from, flags, true, false);
    }
    if (kit::FamilySocket* sole = SoleSocket()) {
        int32 received = sole->Receive(buffer, size, from, flags, batched, fTimeout != 0);
        return received >= 0 ? received : ReceiveFailed(-received);
    }
    return ReceiveEither(buffer, size, from, flags, batched);
}

// Both sockets: each is read without waiting, the one not served last first, so that a flood on one
// family cannot hold back the other's datagrams for more than a batch. Only when neither has anything
// does the receive wait, on both at once, for what is left of the time-out.
// A batch that came up short has just emptied its socket. Then the wait comes first: it returns at once
// if either socket has something by now, and a receive that keeps up with a steady stream does not pay
// two empty reads for every batch.
int32 BNetEndpoint::ReceiveEither(void* buffer, size_t size, BNetAddress& from, int flags, bool batched)
{
    bigtime_t deadline = fTimeout == B_INFINITE_TIMEOUT ? B_INFINITE_TIMEOUT : system_time() + fTimeout;
    bool mayWait = !fNonBlocking && fTimeout != 0;
    bool read = !(mayWait && batched && fSockets[fServed]->Drained());
    for (;;) {
        for (int i = 0; read && i < kFamilies; i++) {
            int index = (fTurn + i) % kFamilies;
            int32 received = fSockets[index]->Receive(buffer, size, from, flags, batched, false);
            if (received == -EAGAIN || received == -EWOULDBLOCK)
                continue;
            fTurn = (index + 1) % kFamilies;
            fServed = index;
            return received >= 0 ? received : ReceiveFailed(-received);
        }
        read = true;
        if (!mayWait)
            return B_WOULD_BLOCK;
        status_t waited = WaitForEither(deadline);
        if (waited != B_OK)
            return waited;
    }
}

// B_OK once either socket has something to read (or an error to report), B_TIMED_OUT at the deadline.
status_t BNetEndpoint::WaitForEither(bigtime_t deadline)
{
    pollfd sockets[kFamilies];
    for (int i = 0; i < kFamilies; i++)
        sockets[i] = { fSockets[i]->Descriptor(), POLLIN, 0 };
    for (;;) {
        timespec left {};
        timespec* limit = nullptr;
        if (deadline != B_INFINITE_TIMEOUT) {
            bigtime_t remaining = deadline - system_time();
            if (remaining <= 0)
                return B_TIMED_OUT;
            left.tv_sec = time_t(remaining / 1000000);
            left.tv_nsec = long(remaining % 1000000) * 1000;
            limit = &left;
        }
        int ready = ppoll(sockets, kFamilies, limit, nullptr);
        if (ready > 0) {
            // The socket that woke the wait is read first; with both ready the turn stands.
            if (sockets[fTurn].revents == 0)
                fTurn = (fTurn + 1) % kFamilies;
            return B_OK;
        }
        if (ready == 0)
            return B_TIMED_OUT;
        if (errno != EINTR)
            return Fail(errno);
    }
}

int32 BNetEndpoint::ReceiveFailed(int error)
{
    if (error == EAGAIN || error == EWOULDBLOCK)
        return fNonBlocking || fTimeout == 0 ? B_WOULD_BLOCK : B_TIMED_OUT;
    return Fail(error);
}

// What a working socket would have done with nothing arriving: wait the time-out, then give up. Without a
// time-out there is nothing to wait for, and the failure is returned at once.
int32 BNetEndpoint::WaitOutTimeout()
{
    if (fNonBlocking || fTimeout == 0 || fTimeout == B_INFINITE_TIMEOUT)
        return fInitStatus;
    timespec until = Deadline(fTimeout);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) { }
    return fInitStatus;
}

BNetAddress BNetEndpoint::LocalAddress() const
{
    kit::FamilySocket* socket = First();
    return socket != nullptr ? socket->LocalAddress() : BNetAddress();
}

int BNetEndpoint::Socket(int family) const
{
    kit::FamilySocket* socket = family == AF_UNSPEC ? First() : Find(family);
    if (fBothAtOnce && family == AF_INET)
        socket = fSockets[1].get();
    return socket != nullptr ? socket->Descriptor() : -1;
}

uint64 BNetEndpoint::LostDatagrams() const
{
    uint64 lost = 0;
    for (auto& socket : fSockets)
        lost += socket->Dropped();
    return lost;
}

int BNetEndpoint::ReceiveBufferSize() const
{
    kit::FamilySocket* socket = First();
    return socket != nullptr ? socket->ReceiveBufferSize() : 0;
}
