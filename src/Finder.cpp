#include "Finder.h"

#include <Looper.h>
#include <Message.h>

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace {

// The log is searched in chunks of about this much, side by side.
const int64 kChunkSize = 4 << 20;
// Counting goes in slices of this much (enough chunks for every thread), so that a newer find waits for one
// slice at most, a few milliseconds; each slice's end is kept as a checkpoint for placing a match among the
// others.
const int64 kSliceSize = 64 << 20;
// Newer text is asked for at most this often while counting keeps up with the log.
const bigtime_t kTextInterval = 100'000;
const int32 kMaxThreads = 8;

int32 DefaultThreads()
{
    int32 cores = int32(std::thread::hardware_concurrency());
    return std::clamp(cores / 2, 2, kMaxThreads);
}

// A line boundary at or after `at`, at most `end`: where the first run from `at` ends. Deterministic, so
// that neighbouring chunks agree on their common edge.
int64 Boundary(const kit::TextSnapshot& text, int64 at, int64 end)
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

// A line start at or before `at`.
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

// The end of the last whole line, at least `from`: a line still being written is counted once it is whole.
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

} // namespace

// Threads that run one task at a time, all of them on it at once.
class TFinder::Workers {
public:
    explicit Workers(int32 count)
    {
        for (int32 i = 0; i < count; i++)
            fThreads.emplace_back([this, i] { Loop(i); });
    }

    ~Workers()
    {
        {
            std::lock_guard guard(fLock);
            fStopping = true;
        }
        fStart.notify_all();
        for (std::thread& thread : fThreads)
            thread.join();
    }

    int32 Count() const { return int32(fThreads.size()); }

    // Runs task(worker) on every worker and returns once all have returned.
    void RunOnAll(const std::function<void(int32)>& task)
    {
        std::unique_lock guard(fLock);
        fTask = &task;
        fRound++;
        fBusy = Count();
        fStart.notify_all();
        fDone.wait(guard, [&] { return fBusy == 0; });
        fTask = nullptr;
    }

private:
    void Loop(int32 index)
    {
        pthread_setname_np(pthread_self(), "finder");
        uint64 seen = 0;
        std::unique_lock guard(fLock);
        for (;;) {
            fStart.wait(guard, [&] { return fStopping || fRound != seen; });
            if (fStopping)
                return;
            seen = fRound;
            const std::function<void(int32)>* task = fTask;
            guard.unlock();
            (*task)(index);
            guard.lock();
            if (--fBusy == 0)
                fDone.notify_all();
        }
    }

    std::mutex fLock;
    std::condition_variable fStart;
    std::condition_variable fDone;
    const std::function<void(int32)>* fTask = nullptr;
    uint64 fRound = 0;
    int32 fBusy = 0;
    bool fStopping = false;
    std::vector<std::thread> fThreads;
};

TFinder::TFinder(BLooper* target, int32 threads)
    : fTarget(target)
    , fWorkers(std::make_unique<Workers>(threads > 0 ? threads : DefaultThreads()))
{
    fThread = std::thread([this] {
        pthread_setname_np(pthread_self(), "finder");
        Run();
    });
}

TFinder::~TFinder()
{
    {
        std::lock_guard guard(fLock);
        fStopping = true;
        fGeneration++; // abandons what runs
    }
    fWake.notify_all();
    fThread.join();
}

int32 TFinder::CountThreads() const
{
    return fWorkers->Count();
}

int64 TFinder::Find(std::shared_ptr<const kit::TextSnapshot> text, const TFindRequest& request)
{
    int64 generation;
    {
        std::lock_guard guard(fLock);
        generation = ++fGeneration;
        fPending = Job { generation, request, std::move(text) };
    }
    fWake.notify_all();
    return generation;
}

void TFinder::TextGrew(std::shared_ptr<const kit::TextSnapshot> text)
{
    {
        std::lock_guard guard(fLock);
        if (fLatestText == nullptr || text->Length() >= fLatestText->Length())
            fLatestText = std::move(text);
        fWantsText = false;
        fLastText = system_time();
    }
    fWake.notify_all();
}

bool TFinder::Abandoned(int64 generation) const
{
    return fGeneration.load(std::memory_order_relaxed) != generation;
}

// Runs on the finder's thread. Finds go first; counting fills the time between them.
void TFinder::Run()
{
    std::unique_lock guard(fLock);
    while (!fStopping) {
        if (fPending.has_value()) {
            Job job = std::move(*fPending);
            fPending.reset();
            if (fLatestText == nullptr || job.text->Length() >= fLatestText->Length())
                fLatestText = job.text;
            guard.unlock();
            RunFind(job);
            guard.lock();
            continue;
        }
        if (HasWork()) {
            std::shared_ptr<const kit::TextSnapshot> text = fLatestText;
            guard.unlock();
            CountMore(text);
            guard.lock();
            continue;
        }
        if (fCounting && !fWantsText) {
            bigtime_t wait = fLastText + kTextInterval - system_time();
            if (wait <= 0)
                fWantsText = true;
            else
                fWake.wait_for(guard, std::chrono::microseconds(wait));
            continue;
        }
        fWake.wait(guard, [&] { return fStopping || fPending.has_value() || HasWork(); });
    }
}

// Called with fLock held.
bool TFinder::HasWork() const
{
    return fCounting && fLatestText != nullptr && fLatestText->Length() > fCounted
        && fCountedLength != fLatestText->Length();
}

void TFinder::ResetCount(const TFindQuery& query)
{
    fMatchers.clear();
    TMatcher first(query);
    fCounting = first.IsValid();
    if (fCounting) {
        for (int32 i = 0; i < fWorkers->Count(); i++)
            fMatchers.push_back(first.Clone());
    }
    fCounted = 0;
    fTotal = 0;
    fCheckpoints.assign(1, Checkpoint { 0, 0 });
    fPostedTotal = -1;
    std::lock_guard guard(fLock);
    fCountedLength = -1;
}

void TFinder::RunFind(const Job& job)
{
    const TFindRequest& request = job.request;
    if (fMatchers.empty() || fMatchers.front()->Query() != request.query)
        ResetCount(request.query);
    BMessage result(MSG_FIND_RESULT);
    result.AddInt64("generation", job.generation);
    if (!fCounting) {
        TMatcher invalid(request.query);
        fMatchStart = -1;
        result.AddBool("found", false);
        if (!invalid.Error().empty())
            result.AddString("error", invalid.Error());
        fTarget->PostMessage(&result);
        return;
    }
    const kit::TextSnapshot& text = *job.text;
    int64 length = text.Length();
    int64 from = std::clamp<int64>(request.from, 0, length);
    std::optional<Match> match;
    bool wrapped = false;
    if (request.forward) {
        match = Search(text, LineStartBefore(text, from), length, from, true, job.generation);
        if (!match.has_value() && !Abandoned(job.generation)) {
            match = Search(text, 0, Boundary(text, from, length), 0, true, job.generation);
            wrapped = match.has_value();
        }
    } else {
        match = Search(text, 0, Boundary(text, from, length), from, false, job.generation);
        if (!match.has_value() && !Abandoned(job.generation)) {
            match = Search(text, LineStartBefore(text, from), length, INT64_MAX, false, job.generation);
            wrapped = match.has_value();
        }
    }
    if (Abandoned(job.generation))
        return;
    result.AddBool("found", match.has_value());
    if (match.has_value()) {
        result.AddInt64("start", match->start);
        result.AddInt64("end", match->end);
        result.AddBool("wrapped", wrapped);
    }
    fTarget->PostMessage(&result);

    fCountGeneration = job.generation;
    fMatchStart = match.has_value() ? match->start : -1;
    fIndex = 0;
    UpdateIndex(text);
    PostCount(true);
}

// Counts what has arrived since the last count, a slice at a time; false when a newer find came first.
bool TFinder::CountMore(std::shared_ptr<const kit::TextSnapshot> text)
{
    int64 generation = fGeneration.load();
    int64 end = WholeLinesEnd(*text, fCounted);
    while (fCounted < end) {
        int64 sliceEnd = Boundary(*text, std::min(end, fCounted + kSliceSize), end);
        int64 counted = CountRange(*text, fCounted, sliceEnd, INT64_MAX, generation);
        if (counted < 0)
            return false;
        fTotal += counted;
        fCounted = sliceEnd;
        if (fCounted - fCheckpoints.back().offset >= kSliceSize)
            fCheckpoints.push_back(Checkpoint { fCounted, fTotal });
    }
    {
        std::lock_guard guard(fLock);
        fCountedLength = text->Length();
    }
    UpdateIndex(*text);
    PostCount(false);
    return true;
}

// The found match's place: the matches before the checkpoint below it, and those between.
void TFinder::UpdateIndex(const kit::TextSnapshot& text)
{
    if (fMatchStart < 0 || fIndex > 0 || fCounted <= fMatchStart)
        return;
    auto after = std::upper_bound(fCheckpoints.begin(), fCheckpoints.end(), fMatchStart,
        [](int64 offset, const Checkpoint& checkpoint) { return offset < checkpoint.offset; });
    const Checkpoint& below = *(after - 1);
    int64 between = CountRange(
        text, below.offset, Boundary(text, fMatchStart + 1, fCounted), fMatchStart, fCountGeneration);
    if (between >= 0)
        fIndex = below.count + between + 1;
}

void TFinder::PostCount(bool always)
{
    if (!fCounting)
        return;
    bool complete;
    {
        std::lock_guard guard(fLock);
        complete = !HasWork();
    }
    if (!always && fTotal == fPostedTotal && fIndex == fPostedIndex && fCountGeneration == fPostedGeneration
        && complete == fPostedComplete)
        return;
    fPostedComplete = complete;
    fPostedTotal = fTotal;
    fPostedIndex = fIndex;
    fPostedGeneration = fCountGeneration;
    BMessage count(MSG_FIND_COUNT);
    count.AddInt64("generation", fCountGeneration);
    count.AddInt64("total", fTotal);
    count.AddInt64("index", fIndex);
    count.AddBool("complete", complete);
    fTarget->PostMessage(&count);
}

// The first (forward) or last match in [start, end) that starts at or after `limit` (forward) or before it.
// `start` is a line start. Chunks are taken in order from the near end; a chunk past one that has a match
// is not searched, so every chunk before the best one is searched in full.
std::optional<TFinder::Match> TFinder::Search(
    const kit::TextSnapshot& text, int64 start, int64 end, int64 limit, bool forward, int64 generation)
{
    if (start >= end)
        return std::nullopt;
    int64 chunks = (end - start + kChunkSize - 1) / kChunkSize;
    auto edge = [&](int64 k) { return k <= 0 ? start : Boundary(text, start + k * kChunkSize, end); };
    std::vector<std::optional<Match>> found(static_cast<size_t>(chunks));
    std::atomic<int64> next { 0 };
    std::atomic<int64> best { forward ? INT64_MAX : -1 };
    auto beaten = [&](int64 k) { return forward ? k > best.load() : k < best.load(); };
    auto settle = [&](int64 k) {
        int64 seen = best.load();
        while ((forward ? k < seen : k > seen) && !best.compare_exchange_weak(seen, k)) { }
    };
    fWorkers->RunOnAll([&](int32 worker) {
        const TMatcher& matcher = *fMatchers[size_t(worker)];
        for (;;) {
            int64 taken = next.fetch_add(1);
            int64 k = forward ? taken : chunks - 1 - taken;
            if (taken >= chunks || beaten(k) || Abandoned(generation))
                return;
            int64 chunkStart = edge(k);
            int64 chunkEnd = edge(k + 1);
            auto visit = [&](std::string_view run, int64 offset) {
                if (beaten(k) || Abandoned(generation))
                    return false;
                size_t matchStart = 0;
                size_t matchEnd = 0;
                bool hit;
                if (forward) {
                    size_t from = size_t(std::clamp<int64>(limit - offset, 0, int64(run.size())));
                    hit = limit - offset <= int64(run.size())
                        && matcher.FindFirst(run, from, &matchStart, &matchEnd);
                } else {
                    if (limit <= offset)
                        return true;
                    size_t before = size_t(std::min<int64>(limit - offset, int64(run.size())));
                    hit = matcher.FindLast(run, before, &matchStart, &matchEnd);
                }
                if (!hit)
                    return true;
                found[size_t(k)] = Match { offset + int64(matchStart), offset + int64(matchEnd) };
                settle(k);
                return false;
            };
            if (forward)
                text.VisitRuns(chunkStart, chunkEnd, visit);
            else
                text.VisitRunsBackward(chunkStart, chunkEnd, visit);
        }
    });
    int64 winner = best.load();
    if (Abandoned(generation) || winner < 0 || winner >= chunks)
        return std::nullopt;
    return found[size_t(winner)];
}

// The matches in [start, end) (whole lines) that start before `limit`; -1 when a newer find came first.
int64 TFinder::CountRange(
    const kit::TextSnapshot& text, int64 start, int64 end, int64 limit, int64 generation)
{
    if (start >= end)
        return 0;
    int64 chunks = (end - start + kChunkSize - 1) / kChunkSize;
    auto edge = [&](int64 k) { return k <= 0 ? start : Boundary(text, start + k * kChunkSize, end); };
    std::atomic<int64> next { 0 };
    std::atomic<int64> total { 0 };
    fWorkers->RunOnAll([&](int32 worker) {
        const TMatcher& matcher = *fMatchers[size_t(worker)];
        int64 counted = 0;
        for (int64 k = next.fetch_add(1); k < chunks && !Abandoned(generation); k = next.fetch_add(1)) {
            text.VisitRuns(edge(k), edge(k + 1), [&](std::string_view run, int64 offset) {
                if (Abandoned(generation))
                    return false;
                if (limit <= offset)
                    return false;
                counted += matcher.Count(run, size_t(std::min<int64>(limit - offset, int64(run.size()))));
                return true;
            });
        }
        total += counted;
    });
    return Abandoned(generation) ? -1 : total.load();
}
