#pragma once

#include "Matcher.h"
#include "TextSearch.h"

#include <SupportDefs.h>
#include <TextSnapshot.h>
#include <Thread.h>

#include <memory>
#include <vector>

class BLooper;

// TMatchFeed: the lines of the log that match one query, found off the windows' threads, for the Matches
// window that lists them.
//
// It is made with the log as it is when the window opens (a snapshot), the older log, and searches all of
// it first, on threads of its own (TTextSearch); after that, whatever newer text it is handed. It cannot
// take snapshots itself: once it has searched all it has, and half a frame at the earliest after it was last
// handed text, it posts MSG_MATCHES_TEXT_WANTED to the log window (FindMessages.h), which answers with
// TextGrew once it has more, and hands it the lines of a pass as the pass ends too (MatchesCoordinator.h).
// So however many feeds there are, the log window takes a snapshot a few times a frame at most, and a line
// that matches is listed within a frame of reaching the log.
//
// It searches on the program's pool of workers (TWorkerPool::Shared), with every other feed and finder,
// unless it is given a number of threads of its own; once it has read the older log, the workers' copies of
// its expression go (TMatchers), and what the window lists next is searched a few lines at a time.
//
// What it finds waits in a small queue of its own, under its lock. The first lines after the window took
// the queue post MSG_MATCHES_MORE to the window, which takes the queue whole (Take): one message for many
// lines. A queue the window does not take fills up, and the feed then waits, its place in the log kept,
// holding no worker after a moment.
// While lines wait untaken it posts again about once a second, for a window that could not take them for
// lack of memory.
//
// Memory that cannot be had stops the search where it is, says so (Batch::outOfMemory), and tries again
// with the next text or after a second: no line is passed over.
//
// Threads: TextGrew and WantsText from any thread (the log window's); Take from the Matches window's. Stop
// and the destructor return at once, without waiting for the feed's threads, which end on their own within a
// piece of the search in hand (kit::Thread's Retire); nothing is posted once Stop has returned.
class TMatchFeed {
public:
    // A line of the log, [start, end) without its "\n".
    using Line = TTextSearch::Match;
    using Lines = TTextSearch::Lines;

    // What the window takes.
    struct Batch {
        std::shared_ptr<const kit::TextSnapshot> source; // holds every line found so far, null with none
        Lines lines; // in order, each after the last one taken
        bool reading = true; // the older log is still being searched
        bool outOfMemory = false; // the search could not have its memory and waits to try again
    };

    // `window` is the Matches window the lines go to, `log` the log window that hands over newer text.
    // `threads` 0 searches on the program's pool; more, on a pool of that many of its own. InitCheck says
    // whether the feed's thread could start.
    TMatchFeed(const TFindQuery& query, std::shared_ptr<const kit::TextSnapshot> text, BLooper* window,
        BLooper* log, int32 threads = 0);
    ~TMatchFeed();

    TMatchFeed(const TMatchFeed&) = delete;
    TMatchFeed& operator=(const TMatchFeed&) = delete;

    // B_OK, or B_NO_MEMORY when the system had no room for the feed's thread: it finds nothing then.
    status_t InitCheck() const { return fStatus; }

    // A newer snapshot of the log.
    void TextGrew(std::shared_ptr<const kit::TextSnapshot> text);
    // Whether it has asked for newer text and not had it yet: what a log window taking a run of lines looks
    // at with each, since the message comes only after the run.
    bool WantsText() const;
    // Everything found since the last Take, and how the search stands. The batch's lines, which the feed
    // empties, may hand back a list to be filled again.
    void Take(Batch* batch);
    // The window goes: nothing more is searched or posted.
    void Stop();

private:
    class Core;
    std::shared_ptr<Core> fCore;
    kit::Thread fThread;
    status_t fStatus = B_OK;
};
