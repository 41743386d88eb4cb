#pragma once

#include <Looper.h>
#include <NetEndpoint.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>

class BMessage;

enum : uint32 {
    MSG_SYSLOG_LINE = FourCC("sysl"), // one cleaned datagram in the string field "log"
    MSG_SYSLOG_LINES_LOST = FourCC("lost"), // "lines" (int64) lines the receiver could not post
    MSG_SYSLOG_LINES_UNREAD
    = FourCC("unrd"), // "lines" (int64) lines the system dropped before they were read
    MSG_START_RECEIVING = FourCC("stat"), // the receiver's own start signal
};

// What the log and stderr say of lines the system dropped before they could be read, in the buffer; it
// needs nothing allocated.
void UnreadLinesReport(int64 lines, char* text, size_t size);

// Turns the n bytes of a datagram into printable 7-bit text, in place: every byte that is 31 or less as a
// signed 8-bit number, so every control byte and every byte above 0x7F, becomes a space, and a NUL goes
// after the n bytes. The text is then exactly n bytes long. The buffer must hold n + 1 bytes.
namespace detail {

// Sixteen bytes, as the compiler's vector extension, which every optimisation level keeps whole: -O2 does
// not vectorise the loop of single bytes, and left to it a short datagram spends a good part of its receive
// cleaning.
typedef int8 CleanBlock __attribute__((vector_size(16)));

inline CleanBlock LoadBlock(const char* at)
{
    CleanBlock bytes;
    memcpy(&bytes, at, sizeof(bytes));
    return bytes;
}

inline void StoreCleanBlock(char* at, CleanBlock bytes)
{
    CleanBlock blank = bytes <= 31; // every bit set where the byte goes
    bytes = (bytes & ~blank) | (blank & ' ');
    memcpy(at, &bytes, sizeof(bytes));
}

} // namespace detail

inline void CleanDatagram(char* buffer, size_t length)
{
    const size_t kBlock = sizeof(detail::CleanBlock);
    if (length >= kBlock) {
        // The last block, which may reach back into the one before it, is read before anything is written:
        // its bytes clean to the same either way, and reading them back from a store just made would wait.
        detail::CleanBlock last = detail::LoadBlock(buffer + length - kBlock);
        for (size_t at = 0; at + kBlock <= length; at += kBlock)
            detail::StoreCleanBlock(buffer + at, detail::LoadBlock(buffer + at));
        detail::StoreCleanBlock(buffer + length - kBlock, last);
    } else {
        for (size_t i = 0; i < length; i++)
            buffer[i] = int8(buffer[i]) <= 31 ? ' ' : buffer[i];
    }
    buffer[length] = '\0';
}

// The syslog receiver: a looper whose thread spends its working life in Receiving, turning each datagram
// that reaches the port into one log-line message (MSG_SYSLOG_LINE) posted to the target. Datagrams the
// system dropped before they could be read (the socket's buffer was full) are said in a line of their own,
// with their exact count, where they would have been.
//
// Threads: the constructor runs on the creator's thread and starts the receiver's own, which drops its
// privileges (see Privileges.h) before it reads anything. From then on only the receiver's thread touches
// fMessage and fEndpoint. Another thread stops it by lowering fReceiving, then
// Lock (which waits for the loop to return, about one receive time-out at most) and Quit.
class TSyslog : public BLooper {
public:
    // The target may be null (then be_app). The message, an empty template, passes into the receiver's
    // ownership.
    TSyslog(BLooper* target, BMessage* message, uint32 port);
    ~TSyslog() override;

    void MessageReceived(BMessage* message) override;
    // The receive loop; returns once it finds fReceiving lowered.
    void Receiving();

    std::atomic<bool> fReceiving;
    BLooper* fTarget;
    BMessage* fMessage;
    BNetEndpoint fEndpoint;
    // What the receiver listens on, for a person to read ("Listening on UDP port 514"); empty when it
    // listens on nothing. Set by the constructor and not changed after, so any thread may read it.
    std::string fListening;

private:
    void DescribeListening();
    void ReportListenFailure(uint32 port);
    void ReportHalfListening();
    // One line on stderr and, as a line of its own, to the target.
    void Report(const char* text);
    // The same line to the target only.
    void PostLine(const char* text);
    // Posts fMessage to the target, counting the lines it could not take (receiver's thread only).
    void Post();
    // Says how many datagrams the system dropped since it last said so, if any.
    void ReportSystemDrops();

    int64 fUnposted = 0;
    // Of the endpoint's LostDatagrams, those the log has been told of.
    uint64 fSaidLost = 0;
};
