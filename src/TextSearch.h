#pragma once

// TTextSearch: one query over one snapshot of the log, on a pool of workers: the first match in a range, the
// last one, how many there are and on which lines, or the lines that hold one.
//
// The range is cut at line breaks into chunks, which the workers take one at a time from the near end. Each
// chunk goes to the matcher in pieces of whole lines, as many as cost some milliseconds at worst (RE2's
// bound: its slowest matching takes each instruction of the expression once a byte): a plain word or a
// short expression gets tens or hundreds of KiB at a time, an expression of thousands of instructions one
// line. Between two pieces a worker asks whether the search is still wanted, so that an abandoned one ends
// within a piece, and a search that is no longer wanted says so (nullopt). A line is never cut: a match may
// take it whole, so an expression costly enough over one long line holds a worker that long.
//
// The pool may be searching for others too (WorkerPool.h): between two chunks a worker asks whether it
// should go to another search, and leaves the chunks left to the others when it should.
//
// Threads: the calls run on the caller's thread and the pool's, and return once every worker has; each
// worker searches with its own matcher, and the snapshot and `abandoned` are used from all of them at once.
// What a matcher or the snapshot throws is thrown again on the caller's thread.

#include "MappedAllocator.h"
#include "Matcher.h"
#include "WorkerPool.h"

#include <SupportDefs.h>
#include <TextSnapshot.h>

#include <functional>
#include <optional>
#include <vector>

class TTextSearch {
public:
    struct Match {
        int64 start;
        int64 end;
    };

    // Lines by the million: a list of them has pages of its own, given back once it goes (MappedAllocator.h).
    using Lines = std::vector<Match, TMappedAllocator<Match>>;

    // The matches of a range of whole lines, and which of its lines hold them.
    struct Tally {
        int64 matches = 0;
        int64 lines = 0; // the line breaks in the range
        std::vector<uint64> matched; // bit i of word w: line 64 w + i of the range holds a match
    };

    TTextSearch(TWorkerPool& workers, TMatchers& matchers, const kit::TextSnapshot& text,
        std::function<bool()> abandoned);

    // In [start, end), where `start` is a line start: the first match that starts at or after `from`, the
    // last that starts before `before`, and the number that start before `before`.
    std::optional<Match> First(int64 start, int64 end, int64 from) const;
    std::optional<Match> Last(int64 start, int64 end, int64 before) const;
    std::optional<int64> Count(int64 start, int64 end, int64 before) const;
    // In [start, end), whole lines: the matches, counted as Count does, and the lines they are on.
    std::optional<Tally> TallyLines(int64 start, int64 end) const;
    // In [start, end), which start and end at line boundaries: the lines that hold a match, each without
    // its "\n", handed to `take` in order as they are found, a chunk's at a time, once those of every chunk
    // before it have been, with the offset the search has gone through. `take` runs on the workers'
    // threads, one call at a time, and must not wait long, for it holds up threads that other searches
    // share; what it is handed stays the search's, to be filled again, so it copies what it keeps. False
    // from it stops the search. Only a few chunks' lines wait to be handed at any time. False when the
    // search was given up or stopped.
    using LinesTaker = std::function<bool(const Lines& lines, int64 through)>;
    bool MatchingLines(int64 start, int64 end, const LinesTaker& take) const;

private:
    std::optional<Match> Find(int64 start, int64 end, int64 limit, bool forward) const;
    // task(worker) on every worker, each taking chunks until none is left; one chunk is searched on the
    // caller's thread, as the first worker, and wakes none (the newest lines of a live log, a few times a
    // frame), once the pool has room for one more searcher.
    void RunOnChunks(int64 chunks, const std::function<void(int32)>& task) const;

    TWorkerPool& fWorkers;
    TMatchers& fMatchers;
    const kit::TextSnapshot& fText;
    std::function<bool()> fAbandoned;
};

// A line boundary at or after `at`, at most `end`: where the first run from `at` ends. Deterministic, so that
// neighbouring chunks agree on their common edge.
int64 LineEndAfter(const kit::TextSnapshot& text, int64 at, int64 end);
// A line start at or before `at`.
int64 LineStartBefore(const kit::TextSnapshot& text, int64 at);
// The end of the last whole line, at least `from`: a line still being written is searched once it is whole.
int64 WholeLinesEnd(const kit::TextSnapshot& text, int64 from);
