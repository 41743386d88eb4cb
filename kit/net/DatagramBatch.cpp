#include "DatagramBatch.h"

#include <cerrno>
#include <cstring>

namespace kit {

bool DropCountOf(const msghdr& message, uint32_t& count)
{
    msghdr header = message; // CMSG_NXTHDR takes it writable, though it writes nothing
    for (cmsghdr* control = CMSG_FIRSTHDR(&header); control != nullptr;
         control = CMSG_NXTHDR(&header, control)) {
        if (control->cmsg_level == SOL_SOCKET && control->cmsg_type == SO_RXQ_OVFL
            && control->cmsg_len >= CMSG_LEN(sizeof(count))) {
            memcpy(&count, CMSG_DATA(control), sizeof(count));
            return true;
        }
    }
    return false;
}

DatagramBatch::DatagramBatch(size_t slotSize)
    : fSlotSize(slotSize)
    , fData(new char[kSlots * slotSize])
{
    memset(fMessages, 0, sizeof(fMessages));
    for (unsigned i = 0; i < kSlots; i++) {
        fVectors[i] = { &fData[i * slotSize], slotSize };
        fMessages[i].msg_hdr.msg_iov = &fVectors[i];
        fMessages[i].msg_hdr.msg_iovlen = 1;
    }
}

// MSG_WAITFORONE: the first datagram is waited for as by recvfrom (SO_RCVTIMEO applies), the rest are only
// taken if already there. recvmmsg's own time-out argument is not used: it is checked only between
// datagrams.
int DatagramBatch::Fill(int socket, int flags)
{
    fCount = 0;
    fNext = 0;
    for (unsigned i = 0; i < kSlots; i++) {
        fMessages[i].msg_hdr.msg_name = &fSenders[i];
        fMessages[i].msg_hdr.msg_namelen = sizeof(fSenders[i]);
        fMessages[i].msg_hdr.msg_control = fControls[i];
        fMessages[i].msg_hdr.msg_controllen = sizeof(fControls[i]);
    }
    int received = recvmmsg(socket, fMessages, kSlots, flags | MSG_WAITFORONE, nullptr);
    if (received < 0)
        return -errno;
    fCount = unsigned(received);
    return received;
}

} // namespace kit
