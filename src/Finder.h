#pragma once

#include "Matcher.h"

#include <SupportDefs.h>
#include <TextSnapshot.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class BLooper;

enum : uint32 {
    // The outcome of a find: "generation" int64 (the Find call's), "found" bool, "start" and "end" int64
    // (the match, when found), "wrapped" bool (found only past an end of the log), "error" string (an
    // invalid expression: why).
    MSG_FIND_RESULT = 0x66726573, // 'fres'
    // How many matches the log holds: "generation" int64 (the latest find's), "total" int64, "index" int64
    // (the found match's place among them from 1; 0 while not known or when nothing was found), "complete"
    // bool (false while the log is still being counted: "total" is what was counted so far).
    MSG_FIND_COUNT = 0x66636E74, // 'fcnt'
};

struct TFindRequest {
    TFindQuery query;
    int64 from = 0; // forward: the match starts here or after; backward: before here
    bool forward = true;
};

// Searches the log off the window's thread, and keeps count of every match in it as lines arrive.
//
// Find hands over the text as it is (a snapshot) and returns at once; the search runs on the finder's own
// threads, the log split into line-aligned chunks searched side by side, and its outcome is posted to the
// target as MSG_FIND_RESULT. A newer Find abandons an older one still running: its outcome is never posted.
// A search goes from `from` to the end of the log (or the start, backward) and, when nothing is there, on
// from the other end, wrapping.
//
// Counting follows the latest query: the whole log is counted once (a newer Find interrupts and then lets it
// go on where it was), and after that only what has arrived. The finder cannot take snapshots itself: it
// raises WantsText when it is ready for newer text, at most ten times a second, and the window, which adds
// the lines, answers with TextGrew. The counts go to the target as MSG_FIND_COUNT whenever they change.
//
// Threads: Find, WantsText and TextGrew may be called from any thread (the window's, in practice). The
// destructor stops and joins the finder's threads; nothing is posted after it returns.
class TFinder {
public:
    // `threads` 0 chooses from the machine's cores.
    explicit TFinder(BLooper* target, int32 threads = 0);
    ~TFinder();

    TFinder(const TFinder&) = delete;
    TFinder& operator=(const TFinder&) = delete;

    // Returns the generation the outcome will carry.
    int64 Find(std::shared_ptr<const kit::TextSnapshot> text, const TFindRequest& request);
    bool WantsText() const { return fWantsText.load(std::memory_order_relaxed); }
    void TextGrew(std::shared_ptr<const kit::TextSnapshot> text);

    int32 CountThreads() const;

private:
    class Workers;
    struct Job {
        int64 generation;
        TFindRequest request;
        std::shared_ptr<const kit::TextSnapshot> text;
    };
    struct Match {
        int64 start;
        int64 end;
    };
    // Cumulative counts at line boundaries: `count` matches start before `offset`.
    struct Checkpoint {
        int64 offset;
        int64 count;
    };

    void Run();
    bool HasWork() const;
    void RunFind(const Job& job);
    void ResetCount(const TFindQuery& query);
    bool CountMore(std::shared_ptr<const kit::TextSnapshot> text);
    void UpdateIndex(const kit::TextSnapshot& text);
    void PostCount(bool always);
    bool Abandoned(int64 generation) const;

    std::optional<Match> Search(
        const kit::TextSnapshot& text, int64 start, int64 end, int64 limit, bool forward, int64 generation);
    int64 CountRange(const kit::TextSnapshot& text, int64 start, int64 end, int64 limit, int64 generation);

    BLooper* fTarget;
    std::unique_ptr<Workers> fWorkers;
    std::vector<std::unique_ptr<TMatcher>> fMatchers; // one per worker, for the latest query

    mutable std::mutex fLock;
    std::condition_variable fWake;
    std::optional<Job> fPending;
    std::shared_ptr<const kit::TextSnapshot> fLatestText;
    bool fStopping = false;
    std::atomic<int64> fGeneration { 0 };
    std::atomic<bool> fWantsText { false };

    // The count, the finder thread's only.
    bool fCounting = false;
    int64 fCountGeneration = 0;
    int64 fCounted = 0; // everything before this has been counted
    int64 fCountedLength = -1; // the length of the text last counted (fLock)
    int64 fTotal = 0;
    std::vector<Checkpoint> fCheckpoints;
    int64 fMatchStart = -1; // the latest find's match
    int64 fIndex = 0;
    int64 fPostedTotal = -1;
    int64 fPostedIndex = -1;
    int64 fPostedGeneration = -1;
    bool fPostedComplete = false;
    bigtime_t fLastText = 0;

    std::thread fThread;
};
