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
#include <memory>
#include <string>
#include <string_view>

namespace kit {

class TextSnapshot {
public:
    virtual ~TextSnapshot() = default;

    virtual int64 Length() const = 0;
    // Copies `length` bytes from `offset` to `out`; the range must lie within the snapshot.
    virtual void Copy(int64 offset, int64 length, char* out) const = 0;

    // A range to copy, and where to.
    struct Piece {
        int64 offset;
        int64 length;
        char* out;
    };
    // Copies each piece (within the snapshot) to its place, as a Copy of each would, but reads them all
    // through one reader: many small pieces from one stretch of a packed text (the lines of a line map)
    // cost one decoding of that stretch, not one each.
    virtual void CopyPieces(const Piece* pieces, size_t count) const;

    // Hands [start, end) to `visit` as runs of text that never cut a line: each run ends just after a "\n",
    // or at `end`, and starts at `start` or just after a "\n". `offset` is where the run starts in the text.
    // A run is valid only during the call. Visiting stops when `visit` returns false; the result is false
    // then, true when the whole range was visited.
    using RunVisitor = std::function<bool(std::string_view run, int64 offset)>;
    virtual bool VisitRuns(int64 start, int64 end, const RunVisitor& visit) const = 0;
    // The same runs, last first.
    virtual bool VisitRunsBackward(int64 start, int64 end, const RunVisitor& visit) const = 0;

    // A snapshot of text that lives nowhere else (what a program copies to the clipboard itself); null when
    // the memory for it cannot be had.
    static std::shared_ptr<const TextSnapshot> Of(std::string text);
    // The snapshot of no text, shared: having it asks for no memory.
    static const std::shared_ptr<const TextSnapshot>& Empty();
};

// A stretch of a snapshot: what a selection offers, read where it lies when another program pastes it.
// A null `text` stands for text that could not be had.
struct TextRange {
    std::shared_ptr<const TextSnapshot> text;
    int64 start = 0;
    int64 end = 0;

    int64 Length() const { return text != nullptr ? end - start : 0; }
    // A copy of the bytes, for small texts and tests.
    std::string ToString() const;
    // The whole of a string, as above.
    static TextRange Of(std::string text);
};

} // namespace kit
