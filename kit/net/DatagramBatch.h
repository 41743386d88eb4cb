#pragma once

// The datagrams one recvmmsg call took off a socket, handed out one at a time by FamilySocket::Receive for
// BNetEndpoint::ReceiveFrom, each with the socket's drop count as the kernel stamped it (SO_RXQ_OVFL).

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kit {

// Room for the one control message a datagram socket with SO_RXQ_OVFL set gets.
constexpr size_t kDropCountControlSize = CMSG_SPACE(sizeof(uint32_t));

// The socket's count of dropped datagrams carried by a received message, as it stood when that datagram
// was queued. False when the message carries none: the kernel leaves it out while the count is still 0.
bool DropCountOf(const msghdr& message, uint32_t& count);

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
    // False when the kernel gave the datagram no count (none dropped yet).
    bool DropCount(uint32_t& count) const { return DropCountOf(fMessages[fNext].msg_hdr, count); }
    void Advance() { fNext++; }

private:
    size_t fSlotSize;
    std::unique_ptr<char[]> fData;
    mmsghdr fMessages[kSlots];
    iovec fVectors[kSlots];
    sockaddr_storage fSenders[kSlots];
    alignas(cmsghdr) char fControls[kSlots][kDropCountControlSize];
    unsigned fCount = 0;
    unsigned fNext = 0;
};

} // namespace kit
