#pragma once

// The two receivers under test, each run for one trial on a fresh port: the program's TSyslog (lines
// counted and checked by a target looper) and a bare loop of one recvfrom per datagram into a 1500-byte
// buffer.

#include "Traffic.h"

struct TrialResult {
    SendResult send;
    uint64 received = 0;
    uint64 outOfOrder = 0;
    // CPU time of the receiving thread over the trial, in seconds; the target looper's is not counted.
    double receiverSeconds = 0;

    bool Lossless() const { return received == send.sent && outOfOrder == 0; }
};

struct TrialPlan {
    uint64 count;
    double rate;
    unsigned senders;
    int receiveBuffer; // for the bare loop: what to ask of SO_RCVBUF(FORCE), the endpoint's own figure
};

TrialResult RunSyslogTrial(const TrialPlan& plan);
TrialResult RunBareTrial(const TrialPlan& plan);
