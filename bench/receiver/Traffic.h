#pragma once

// The traffic both receivers are measured on: the lines of bench/compare.d/line.h, 120 bytes of RFC 3164 text
// each carrying its sequence number, one a datagram, sent over loopback in sendmmsg batches at a steady rate.
//
// On loopback the kernel delivers a datagram on the sending thread, so one sender tops out well below what a
// receiver can take. The traffic is therefore split over a few paced senders: sender k of K sends the
// numbers k, k + K, k + 2K, ..., and order is checked per sender.

#include <SupportDefs.h>

#include <cstddef>
#include <vector>

struct SendResult {
    uint64 sent = 0;
    double seconds = 0;
};

// Sends count datagrams, numbered from 0, to 127.0.0.1:port at rate datagrams per second in all, from
// senders threads.
SendResult SendPaced(unsigned short port, uint64 count, double rate, unsigned senders);

// The sequence number a datagram of SendPaced carries, or -1.
int64 SequenceOf(const char* text, size_t length);

// Counts datagrams as they come and notes every one that is not the one after the last of its sender.
class SequenceCheck {
public:
    explicit SequenceCheck(unsigned senders = 1)
        : fSenders(senders)
        , fNext(senders)
    {
        for (unsigned k = 0; k < senders; k++)
            fNext[k] = k;
    }

    void See(int64 sequence)
    {
        received++;
        if (sequence < 0) {
            outOfOrder++;
            return;
        }
        int64& next = fNext[size_t(sequence % fSenders)];
        if (sequence != next)
            outOfOrder++;
        next = sequence + fSenders;
    }

    uint64 received = 0;
    uint64 outOfOrder = 0;

private:
    int64 fSenders;
    std::vector<int64> fNext;
};
