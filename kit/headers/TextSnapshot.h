#pragma once

// TextSnapshot: the bytes of a text view as they were when it was taken.
//
// A snapshot never changes, whatever happens to the text afterwards (lines appended, text inserted or
// deleted, the view gone), and costs about one pointer per storage block to take: the text's storage shares
// its finished blocks with it instead of copying them. That is what lets work that reads a long log (a
// search, a selection being pasted by another program) run on any thread, for as long as it likes, while the
// window goes on adding lines.
//
// Threads: a snapshot may be read from any number of threads at once.

#include <SupportDefs.h>

#include <functional>
#include <string_view>

namespace kit {

class TextSnapshot {
public:
    virtual ~TextSnapshot() = default;

    virtual int64 Length() const = 0;
    // Copies `length` bytes from `offset` to `out`; the range must lie within the snapshot.
    virtual void Copy(int64 offset, int64 length, char* out) const = 0;

    // Hands [start, end) to `visit` as runs of text that never cut a line: each run ends just after a "\n",
    // or at `end`, and starts at `start` or just after a "\n". `offset` is where the run starts in the text.
    // A run is valid only during the call. Visiting stops when `visit` returns false; the result is false
    // then, true when the whole range was visited.
    using RunVisitor = std::function<bool(std::string_view run, int64 offset)>;
    virtual bool VisitRuns(int64 start, int64 end, const RunVisitor& visit) const = 0;
    // The same runs, last first.
    virtual bool VisitRunsBackward(int64 start, int64 end, const RunVisitor& visit) const = 0;
};

} // namespace kit
