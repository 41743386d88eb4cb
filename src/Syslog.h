#pragma once

#include <Looper.h>
#include <NetEndpoint.h>

#include <atomic>
#include <cstddef>

class BMessage;

enum : uint32 {
    MSG_SYSLOG_LINE = 0x7379736C, // 'sysl': one cleaned datagram in the string field "log"
    MSG_SYSLOG_LINES_LOST = 0x6C6F7374, // 'lost': "lines" (int64) lines the receiver could not post
    MSG_START_RECEIVING = 0x73746174, // 'stat': the receiver's own start signal
};

// Turns the n bytes of a datagram into printable 7-bit text, in place: every byte that is 31 or less as a
// signed 8-bit number, so every control byte and every byte above 0x7F, becomes a space, and a NUL goes
// after the n bytes. The text is then exactly n bytes long. The buffer must hold n + 1 bytes.
inline void CleanDatagram(char* buffer, size_t length)
{
    // Written as a store of every byte, so that the compiler does the bytes many at a time.
    for (size_t i = 0; i < length; i++)
        buffer[i] = int8(buffer[i]) <= 31 ? ' ' : buffer[i];
    buffer[length] = '\0';
}

// The syslog receiver: a looper whose thread spends its working life in Receiving, turning each datagram
// that reaches the port into one log-line message (MSG_SYSLOG_LINE) posted to the target.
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

private:
    void ReportListenFailure(uint32 port);
    void ReportHalfListening();
    // One line on stderr and, as a line of its own, to the target.
    void Report(const char* text);
    // Posts fMessage to the target, counting the lines it could not take (receiver's thread only).
    void Post();

    int64 fUnposted = 0;
};
