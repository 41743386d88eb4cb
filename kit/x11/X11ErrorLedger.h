#pragma once

// The errors of requests made on other clients' behalf (answers to a selection's requestor, which may be
// gone by the time they reach the server), told apart by their sequence numbers, so that nothing waits for
// the server. Each request is entered under the requestor it serves, in the order sent. An error comes in
// with the events some time after its request and is marked against it; once the server is known to have got
// past a request (an event that came after it), the request can no longer fail and is settled. Answering a
// request thus costs no round trip, however many come.
//
// Sequence numbers are XCB's, 32 bits wide, and may wrap.
//
// Runs on the thread that owns the connection.

#include <SupportDefs.h>

#include <cstdint>
#include <deque>
#include <vector>

namespace kit::x11 {

class ErrorLedger {
public:
    // Request `sequence`, just sent, serves `requestor` (0: nothing to undo should it fail).
    void Enter(uint32_t sequence, uint32_t requestor);
    // An error came for request `sequence`; false when no entered request has that number.
    bool Failed(uint32_t sequence);
    // An event came that the server sent once it had handled request `sequence`.
    void Settle(uint32_t sequence);
    // `requestor`'s window is gone: the failures of what was sent to it name nobody, since the server may
    // give its number to another client's window next, whose transfers they must not end.
    void Disown(uint32_t requestor);
    // The requestors of the failed requests, of those settled by now; a requestor whose requests fail one
    // after another (it went away with requests still coming) is named once.
    std::vector<uint32_t> TakeFailures();

private:
    // Requests next to each other, for one requestor: a failure of any means the same.
    struct Run {
        uint32_t first;
        uint32_t last;
        uint32_t requestor;
        bool failed;
    };

    void AddFailure(uint32_t requestor);
    // Where `sequence` lies from the oldest run on: positions compare where the numbers may wrap.
    uint32_t Position(uint32_t sequence) const { return sequence - fRuns.front().first; }

    std::deque<Run> fRuns; // in the order sent
    std::vector<uint32_t> fFailed;
    uint32_t fForgottenThrough = 0; // the last request of the runs let go unsettled
    bool fForgotten = false; // whether any were
};

} // namespace kit::x11
