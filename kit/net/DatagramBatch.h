#pragma once

// The datagrams one recvmmsg call took off a socket, handed out one at a time by FamilySocket::Receive for
// BNetEndpoint::ReceiveFrom.

#include <sys/socket.h>

#include <cstddef>
#include <memory>

namespace kit {

struct DatagramBatch {
    static const unsigned kSlots = 64;

    explicit DatagramBatch(size_t slotSize);

    // Takes what is waiting, blocking (within the socket's own time-out) only for the first datagram.
    // Returns how many came, or -errno.
    int Fill(int socket, int flags);
    bool Empty() const { return fNext >= fCount; }
    // The last Fill took fewer than a batch holds: the socket had nothing more waiting then.
    bool CameShort() const { return fCount < kSlots; }
    size_t SlotSize() const { return fSlotSize; }

    // The next datagram in hand: its bytes, length and sender.
    const char* Data() const { return &fData[fNext * fSlotSize]; }
    size_t Length() const { return fMessages[fNext].msg_len; }
    const sockaddr_storage& Sender() const { return fSenders[fNext]; }
    socklen_t SenderLength() const { return fMessages[fNext].msg_hdr.msg_namelen; }
    void Advance() { fNext++; }

private:
    size_t fSlotSize;
    std::unique_ptr<char[]> fData;
    mmsghdr fMessages[kSlots];
    iovec fVectors[kSlots];
    sockaddr_storage fSenders[kSlots];
    unsigned fCount = 0;
    unsigned fNext = 0;
};

} // namespace kit
