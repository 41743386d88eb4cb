#include "TextSearch.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The log is searched in chunks of about this much, side by side.
const int64 kChunkSize = 4 << 20;
// How much matching one call of the matcher may cost at worst, in RE2's steps (TMatcher::WorstStepsPerByte),
// at a few nanoseconds a step: short enough that a search given up ends within milliseconds, long enough
// that the calls cost nothing against the matching. A piece never has less than one line, whatever it costs.
const int64 kPieceSteps = 1 << 22;
const int64 kLargestPiece = 256 << 10;

// [Edge(k), Edge(k + 1)) is chunk k of [start, end). An edge is found once, by whichever of the two chunks
// beside it asks first, and kept for the other and for the search's own bookkeeping: finding one in a packed
// text decodes the block it lies in.
class Chunks {
public:
    Chunks(const kit::TextSnapshot& text, int64 start, int64 end)
        : fText(text)
        , fStart(start)
        , fEnd(end)
        , fCount(start < end ? (end - start + kChunkSize - 1) / kChunkSize : 0)
        , fEdges(std::make_unique<std::atomic<int64>[]>(size_t(fCount + 1)))
    {
        for (int64 k = 0; k <= fCount; k++)
            fEdges[size_t(k)].store(-1, std::memory_order_relaxed);
    }

    int64 Count() const { return fCount; }
    // Called from any of the workers at once: two that find the same edge find the same offset.
    int64 Edge(int64 k) const
    {
        if (k <= 0)
            return fStart;
        if (k >= fCount)
            return fEnd;
        int64 edge = fEdges[size_t(k)].load(std::memory_order_relaxed);
        if (edge < 0) {
            edge = LineEndAfter(fText, fStart + k * kChunkSize, fEnd);
            fEdges[size_t(k)].store(edge, std::memory_order_relaxed);
        }
        return edge;
    }

private:
    const kit::TextSnapshot& fText;
    int64 fStart;
    int64 fEnd;
    int64 fCount;
    std::unique_ptr<std::atomic<int64>[]> fEdges; // -1 until found
};

// The end of the piece of `run` (whole lines) that starts at `at`: after the last line break within `bytes`
// of it, or after the first line, when that line is longer.
size_t PieceEnd(std::string_view run, size_t at, size_t bytes)
{
    if (run.size() - at <= bytes)
        return run.size();
    const char* data = run.data();
    if (const void* last = memrchr(data + at, '\n', bytes))
        return size_t(static_cast<const char*>(last) - data) + 1;
    const void* next = memchr(data + at + bytes, '\n', run.size() - at - bytes);
    return next != nullptr ? size_t(static_cast<const char*>(next) - data) + 1 : run.size();
}

// The start of the piece of `run` that ends at `end`: the first line start within `bytes` before it, or the
// start of the last line, when that line is longer.
size_t PieceStart(std::string_view run, size_t end, size_t bytes)
{
    if (end <= bytes)
        return 0;
    const char* data = run.data();
    // A line that starts at or after end - bytes follows a break at or after end - bytes - 1; the piece's
    // own last byte may be a break, which starts nothing within it.
    size_t from = end - bytes - 1;
    if (const void* first = memchr(data + from, '\n', end - 1 - from))
        return size_t(static_cast<const char*>(first) - data) + 1;
    const void* before = memrchr(data, '\n', from);
    return before != nullptr ? size_t(static_cast<const char*>(before) - data) + 1 : 0;
}

// Hands [start, end) to `visit` a piece of at most `bytes` (whole lines) at a time, first to last or last to
// first. Stops when `visit` returns false.
template <typename Visit>
void VisitPieces(
    const kit::TextSnapshot& text, int64 start, int64 end, bool forward, size_t bytes, const Visit& visit)
{
    auto pieces = [&](std::string_view run, int64 offset) {
        if (forward) {
            for (size_t at = 0, pieceEnd; at < run.size(); at = pieceEnd) {
                pieceEnd = PieceEnd(run, at, bytes);
                if (!visit(run.substr(at, pieceEnd - at), offset + int64(at)))
                    return false;
            }
        } else {
            for (size_t pieceEnd = run.size(), at; pieceEnd > 0; pieceEnd = at) {
                at = PieceStart(run, pieceEnd, bytes);
                if (!visit(run.substr(at, pieceEnd - at), offset + int64(at)))
                    return false;
            }
        }
        return true;
    };
    if (forward)
        text.VisitRuns(start, end, pieces);
    else
        text.VisitRunsBackward(start, end, pieces);
}

size_t PieceBytes(const TMatcher& matcher)
{
    return size_t(std::clamp<int64>(kPieceSteps / matcher.WorstStepsPerByte(), 1, kLargestPiece));
}

// Sixteen bytes at a time: a log's lines are counted at about the speed its bytes are read.
int64 CountBreaks(std::string_view text)
{
    const char* data = text.data();
    size_t size = text.size();
    size_t at = 0;
    int64 count = 0;
#if defined(__SSE2__)
    const __m128i lineBreak = _mm_set1_epi8('\n');
    for (; at + 16 <= size; at += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        count += std::popcount(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineBreak))));
    }
#endif
    for (; at < size; at++)
        count += data[at] == '\n' ? 1 : 0;
    return count;
}

void MarkLine(std::vector<uint64>* matched, int64 line)
{
    size_t word = size_t(line / 64);
    if (word >= matched->size())
        matched->resize(word + 1);
    (*matched)[word] |= uint64(1) << (line % 64);
}

// A piece of whole lines, counted on from the lines `tally` has so far.
void TallyPiece(const TMatcher& matcher, std::string_view piece, TTextSearch::Tally* tally)
{
    int64 line = tally->lines;
    size_t counted = 0; // the line breaks before this have been counted
    size_t matchStart = 0;
    size_t matchEnd = 0;
    for (size_t from = 0; from <= piece.size() && matcher.FindFirst(piece, from, &matchStart, &matchEnd);
         from = matchEnd) {
        line += CountBreaks(piece.substr(counted, matchStart - counted));
        counted = matchStart;
        tally->matches++;
        MarkLine(&tally->matched, line);
    }
    tally->lines = line + CountBreaks(piece.substr(counted));
}

// `part`, which starts `tally->lines` lines in, put after what `tally` holds.
void Append(TTextSearch::Tally* tally, const TTextSearch::Tally& part)
{
    const int64 shift = tally->lines % 64;
    const size_t base = size_t(tally->lines / 64);
    if (!part.matched.empty())
        tally->matched.resize(std::max(tally->matched.size(), base + part.matched.size() + 1));
    for (size_t i = 0; i < part.matched.size(); i++) {
        tally->matched[base + i] |= part.matched[i] << shift;
        if (shift != 0)
            tally->matched[base + i + 1] |= part.matched[i] >> (64 - shift);
    }
    tally->matches += part.matches;
    tally->lines += part.lines;
}

} // namespace

TTextSearch::TTextSearch(
    TWorkerPool& workers, TMatchers& matchers, const kit::TextSnapshot& text, std::function<bool()> abandoned)
    : fWorkers(workers)
    , fMatchers(matchers)
    , fText(text)
    , fAbandoned(std::move(abandoned))
{
}

void TTextSearch::RunOnChunks(int64 chunks, const std::function<void(int32)>& task) const
{
    if (chunks <= 1)
        fWorkers.RunHere(task);
    else
        fWorkers.RunOnAll(task);
}

std::optional<TTextSearch::Match> TTextSearch::First(int64 start, int64 end, int64 from) const
{
    return Find(start, end, from, true);
}

std::optional<TTextSearch::Match> TTextSearch::Last(int64 start, int64 end, int64 before) const
{
    return Find(start, end, before, false);
}

// Chunks are taken in order from the near end; a chunk past one that has a match is not searched, so every
// chunk before the best one is searched in full.
std::optional<TTextSearch::Match> TTextSearch::Find(int64 start, int64 end, int64 limit, bool forward) const
{
    Chunks chunks(fText, start, end);
    const int64 count = chunks.Count();
    std::vector<std::optional<Match>> found(static_cast<size_t>(count));
    std::atomic<int64> next { 0 };
    std::atomic<int64> best { forward ? INT64_MAX : -1 }; // the nearest chunk with a match so far
    auto beaten = [&](int64 k) { return forward ? k > best.load() : k < best.load(); };
    auto settle = [&](int64 k) {
        int64 seen = best.load();
        while ((forward ? k < seen : k > seen) && !best.compare_exchange_weak(seen, k)) { }
    };
    // The match in a piece at `offset`, if any, that starts at or after `limit` (forward) or before it.
    auto inPiece
        = [&](const TMatcher& matcher, std::string_view piece, int64 offset) -> std::optional<Match> {
        size_t matchStart = 0;
        size_t matchEnd = 0;
        bool hit;
        if (forward) {
            hit = limit - offset <= int64(piece.size())
                && matcher.FindFirst(
                    piece, size_t(std::max<int64>(limit - offset, 0)), &matchStart, &matchEnd);
        } else {
            hit = limit > offset
                && matcher.FindLast(piece, size_t(std::min<int64>(limit - offset, int64(piece.size()))),
                    &matchStart, &matchEnd);
        }
        if (!hit)
            return std::nullopt;
        return Match { offset + int64(matchStart), offset + int64(matchEnd) };
    };
    RunOnChunks(count, [&](int32 worker) {
        const TMatcher& matcher = fMatchers.ForWorker(worker);
        const size_t bytes = PieceBytes(matcher);
        while (!fWorkers.ShouldYield()) {
            int64 taken = next.fetch_add(1);
            int64 k = forward ? taken : count - 1 - taken;
            if (taken >= count || beaten(k) || fAbandoned())
                return;
            VisitPieces(fText, chunks.Edge(k), chunks.Edge(k + 1), forward, bytes,
                [&](std::string_view piece, int64 offset) {
                    if (beaten(k) || fAbandoned())
                        return false;
                    std::optional<Match> match = inPiece(matcher, piece, offset);
                    if (!match.has_value())
                        return true;
                    found[size_t(k)] = match;
                    settle(k);
                    return false;
                });
        }
    });
    int64 winner = best.load();
    if (fAbandoned() || winner < 0 || winner >= count)
        return std::nullopt;
    return found[size_t(winner)];
}

std::optional<int64> TTextSearch::Count(int64 start, int64 end, int64 before) const
{
    Chunks chunks(fText, start, end);
    std::atomic<int64> next { 0 };
    std::atomic<int64> total { 0 };
    RunOnChunks(chunks.Count(), [&](int32 worker) {
        const TMatcher& matcher = fMatchers.ForWorker(worker);
        const size_t bytes = PieceBytes(matcher);
        int64 counted = 0;
        for (int64 k; !fWorkers.ShouldYield() && (k = next.fetch_add(1)) < chunks.Count() && !fAbandoned();) {
            VisitPieces(fText, chunks.Edge(k), chunks.Edge(k + 1), true, bytes,
                [&](std::string_view piece, int64 offset) {
                    if (fAbandoned() || before <= offset)
                        return false;
                    counted += matcher.Count(
                        piece, size_t(std::min<int64>(before - offset, int64(piece.size()))));
                    return true;
                });
        }
        total += counted;
    });
    if (fAbandoned())
        return std::nullopt;
    return total.load();
}

// Each chunk is tallied on its own, from its own first line; once every worker is done the chunks go
// together in order, each after the lines of those before it.
std::optional<TTextSearch::Tally> TTextSearch::TallyLines(int64 start, int64 end) const
{
    Chunks chunks(fText, start, end);
    std::vector<Tally> parts(size_t(chunks.Count()));
    std::atomic<int64> next { 0 };
    RunOnChunks(chunks.Count(), [&](int32 worker) {
        const TMatcher& matcher = fMatchers.ForWorker(worker);
        const size_t bytes = PieceBytes(matcher);
        for (int64 k; !fWorkers.ShouldYield() && (k = next.fetch_add(1)) < chunks.Count() && !fAbandoned();) {
            Tally& part = parts[size_t(k)];
            VisitPieces(
                fText, chunks.Edge(k), chunks.Edge(k + 1), true, bytes, [&](std::string_view piece, int64) {
                    if (fAbandoned())
                        return false;
                    TallyPiece(matcher, piece, &part);
                    return true;
                });
        }
    });
    if (fAbandoned())
        return std::nullopt;
    Tally tally;
    for (const Tally& part : parts)
        Append(&tally, part);
    return tally;
}

// Chunks are taken in order and handed over in order: a worker that finishes a chunk hands over every chunk
// ready from the first not handed yet, and one that would run too far ahead of it waits. A piece is whole
// lines, so the line of a match lies within it; the search goes on after that line, listed already.
bool TTextSearch::MatchingLines(int64 start, int64 end, const LinesTaker& take) const
{
    Chunks chunks(fText, start, end);
    const int64 count = chunks.Count();
    const int64 ahead = 4 * int64(fWorkers.Count());
    // Chunk k's lines are found into slot k % ahead, which the chunk `ahead` before it has left by then: a
    // slot's pages, had once, serve every chunk it takes.
    std::vector<Lines> slots(static_cast<size_t>(std::min(count, ahead)));
    std::vector<bool> ready(static_cast<size_t>(count), false);
    std::mutex lock;
    std::condition_variable handed;
    int64 next = 0; // the first chunk not handed over yet
    bool stopped = false; // `take` said no, or something was thrown
    std::exception_ptr thrown;
    std::atomic<int64> taken { 0 };
    auto search = [&](const TMatcher& matcher, size_t bytes, int64 k, Lines& lines) {
        lines.clear();
        VisitPieces(fText, chunks.Edge(k), chunks.Edge(k + 1), true, bytes,
            [&](std::string_view piece, int64 offset) {
                const char* data = piece.data();
                size_t matchStart = 0;
                size_t matchEnd = 0;
                for (size_t from = 0;
                     from < piece.size() && matcher.FindFirst(piece, from, &matchStart, &matchEnd);) {
                    // `from` starts a line, so the match's line starts there or after; looking back no
                    // further keeps the whole piece linear (the sanitizers' memrchr reads all it is given).
                    const void* before = memrchr(data + from, '\n', matchStart - from);
                    size_t lineStart
                        = before != nullptr ? size_t(static_cast<const char*>(before) - data) + 1 : from;
                    const void* after = memchr(data + matchEnd, '\n', piece.size() - matchEnd);
                    size_t lineEnd
                        = after != nullptr ? size_t(static_cast<const char*>(after) - data) : piece.size();
                    lines.push_back(Match { offset + int64(lineStart), offset + int64(lineEnd) });
                    from = lineEnd + 1;
                }
                return !fAbandoned();
            });
    };
    // Called with `lock` held.
    auto handOver = [&] {
        while (next < count && ready[size_t(next)] && !stopped) {
            Lines& lines = slots[size_t(next % ahead)];
            stopped = !take(lines, chunks.Edge(next + 1));
            lines.clear();
            next++;
        }
    };
    RunOnChunks(count, [&](int32 worker) {
        try {
            const TMatcher& matcher = fMatchers.ForWorker(worker);
            const size_t bytes = PieceBytes(matcher);
            for (int64 k; !fWorkers.ShouldYield() && (k = taken.fetch_add(1)) < count;) {
                std::unique_lock guard(lock);
                // Given up is a question, not an event: asked again now and then while waiting.
                while (!stopped && !fAbandoned() && k >= next + ahead)
                    handed.wait_for(guard, std::chrono::milliseconds(10));
                if (stopped || fAbandoned())
                    return;
                guard.unlock();
                search(matcher, bytes, k, slots[size_t(k % ahead)]);
                guard.lock();
                ready[size_t(k)] = true;
                handOver();
                handed.notify_all();
            }
        } catch (...) {
            std::lock_guard guard(lock);
            stopped = true;
            if (thrown == nullptr)
                thrown = std::current_exception();
            handed.notify_all();
        }
    });
    if (thrown != nullptr)
        std::rethrow_exception(thrown);
    return !stopped && !fAbandoned();
}

int64 LineEndAfter(const kit::TextSnapshot& text, int64 at, int64 end)
{
    if (at >= end)
        return end;
    int64 boundary = end;
    text.VisitRuns(at, end, [&](std::string_view run, int64 offset) {
        boundary = offset + int64(run.size());
        return false;
    });
    return boundary;
}

int64 LineStartBefore(const kit::TextSnapshot& text, int64 at)
{
    if (at <= 0)
        return 0;
    int64 start = 0;
    text.VisitRunsBackward(0, at, [&](std::string_view, int64 offset) {
        start = offset;
        return false;
    });
    return start;
}

int64 WholeLinesEnd(const kit::TextSnapshot& text, int64 from)
{
    int64 end = text.Length();
    char piece[4096];
    while (end > from) {
        int64 length = std::min<int64>(end - from, int64(sizeof piece));
        text.Copy(end - length, length, piece);
        for (int64 i = length - 1; i >= 0; i--) {
            if (piece[i] == '\n')
                return end - length + i + 1;
        }
        end -= length;
    }
    return from;
}
