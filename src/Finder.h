#pragma once

#include "FindMessages.h"
#include "Matcher.h"

#include <SupportDefs.h>
#include <TextSnapshot.h>
#include <Thread.h>

#include <memory>

class BLooper;

struct TFindRequest {
    TFindQuery query;
    int64 from = 0; // forward: the match starts here or after; backward: before here
    bool forward = true;
};

// Searches the log off the window's thread, and keeps count of every match in it as lines arrive.
//
// Find hands over the text as it is (a snapshot) and returns at once; the search runs on the finder's own
// threads (TTextSearch), and its outcome is posted to the target as MSG_FIND_RESULT. A newer Find abandons
// an older one still running: its outcome is never posted. A search goes from `from` to the end of the log
// (or the start, backward) and, when nothing is there, on from the other end, wrapping.
//
// Counting follows the latest query: the whole log is counted once (a newer Find interrupts and then lets it
// go on where it was), and after that only what has arrived. The finder cannot take snapshots itself: when
// it is ready for newer text, at most ten times a second, it posts MSG_FIND_TEXT_WANTED, and the window,
// which adds the lines, answers with TextGrew once it has more. The counts go to the target as
// MSG_FIND_COUNT whenever they change.
//
// Counting also learns which lines hold the matches, in a bounded number of buckets of lines
// (LineBuckets.h), and posts them as MSG_FIND_MARKS when they change, at most five times a second: what the
// log's scroll bar marks. For each new query, once its search is done, the finder also compiles a matcher of
// it for the window's own use (what the window highlights with, on its own thread), announces it with
// MSG_FIND_MATCHER, and hands it over with TakeMatcher: an expression can take a third of a second to
// compile, which the window never waits for.
//
// A search or a count that cannot have its memory is reported as such (outOfMemory) and the finder waits
// for the next Find; nothing it does ends the process.
//
// The finder searches on the program's pool of workers (TWorkerPool::Shared), with every other finder and
// Matches feed, unless it is given a number of threads of its own.
//
// Threads: Find and TextGrew may be called from any thread (the window's, in practice). The destructor
// abandons what runs and returns at once, without waiting for the finder's threads, which end on their own
// within a piece of the search in hand (kit::Thread's Retire); nothing is posted after it returns.
class TFinder {
public:
    // `threads` 0 searches on the program's pool; more, on a pool of that many of its own. InitCheck says
    // whether the finder's thread could start.
    explicit TFinder(BLooper* target, int32 threads = 0);
    ~TFinder();

    TFinder(const TFinder&) = delete;
    TFinder& operator=(const TFinder&) = delete;

    // B_OK, or B_NO_MEMORY when the system had no room for the finder's thread: it finds nothing then.
    status_t InitCheck() const { return fStatus; }

    // Returns the generation the outcome will carry.
    int64 Find(std::shared_ptr<const kit::TextSnapshot> text, const TFindRequest& request);
    void TextGrew(std::shared_ptr<const kit::TextSnapshot> text);
    // The matcher MSG_FIND_MATCHER announced for search `generation`, once; null when it has been taken, or
    // a newer one has taken its place.
    std::shared_ptr<const TMatcher> TakeMatcher(int64 generation);

    // How many search side by side.
    int32 CountThreads() const;

private:
    class Core;
    std::shared_ptr<Core> fCore;
    kit::Thread fThread;
    status_t fStatus = B_OK;
};
