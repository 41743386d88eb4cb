#include "Finder.h"

#include "LineBuckets.h"
#include "TextSearch.h"
#include "WorkerPool.h"

#include <Looper.h>
#include <Message.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

namespace {

// Counting goes in slices of this much; each slice's end is kept as a checkpoint for placing a match among
// the others, and each slice's count is posted as the log is counted.
const int64 kSliceSize = 64 << 20;
// Newer text is asked for at most this often while counting keeps up with the log.
const bigtime_t kTextInterval = 100'000;
// Marks go to the window at most this often: the scroll bar that shows them needs no more.
const bigtime_t kMarksInterval = 200'000;

} // namespace

// Everything the finder's thread works with, shared with the TFinder that hands it work so that the thread
// may go on a moment after the TFinder is gone, until it sees it should stop.
class TFinder::Core {
public:
    Core(BLooper* target, int32 threads);

    // The finder's thread: finds go first; counting fills the time between them.
    void Run();
    // The rest may be called from any thread.
    int64 Find(std::shared_ptr<const kit::TextSnapshot> text, const TFindRequest& request);
    void TextGrew(std::shared_ptr<const kit::TextSnapshot> text);
    std::shared_ptr<const TMatcher> TakeMatcher(int64 generation);
    // Abandons what runs; nothing is posted once it returns, and Run returns soon after.
    void Stop();
    int32 CountThreads() const { return fWorkers->Count(); }

private:
    struct Job {
        int64 generation;
        TFindRequest request;
        std::shared_ptr<const kit::TextSnapshot> text;
    };
    // Cumulative counts at line boundaries: `count` matches start before `offset`.
    struct Checkpoint {
        int64 offset;
        int64 count;
    };

    bool HasWork() const;
    void AskForText(std::unique_lock<std::mutex>& guard);
    void WaitForWork(std::unique_lock<std::mutex>& guard);
    void RunFind(const Job& job);
    std::optional<TTextSearch::Match> Search(
        const kit::TextSnapshot& text, int64 generation, const TFindRequest& request, bool* wrapped) const;
    void ResetCount(const TFindQuery& query, int64 generation);
    void CompileForWindow(const TFindQuery& query, int64 generation);
    void CountMore(std::shared_ptr<const kit::TextSnapshot> text);
    void UpdateIndex(const kit::TextSnapshot& text);
    void PostCount(bool always);
    bool MarksWaiting() const { return fCounting && fMarksChanged; }
    bigtime_t UntilMarksDue() const;
    void PostMarks();
    void StopCounting();
    void ReleaseCopies();
    void ReleaseMatchers();
    bool Abandoned(int64 generation) const;
    TTextSearch SearchFor(const kit::TextSnapshot& text, int64 generation) const;
    void Post(const BMessage& message);
    template <typename Outcome> void PostOutOfMemory(int64 generation);

    std::unique_ptr<TWorkerPool> fOwnWorkers; // for a finder given a number of threads
    TWorkerPool* fWorkers; // those, or the program's

    std::mutex fPostLock;
    BLooper* fTarget; // null once stopped (fPostLock)

    mutable std::mutex fLock;
    std::condition_variable fWake;
    std::optional<Job> fPending;
    std::shared_ptr<const kit::TextSnapshot> fLatestText;
    bool fStopping = false;
    bool fWantsText = false;
    bigtime_t fLastText = 0;
    int64 fCountedLength = -1; // the length of the text last counted
    std::atomic<int64> fGeneration { 0 };
    // The window's matcher of the latest query, until it takes it.
    std::shared_ptr<const TMatcher> fWindowMatcher;
    int64 fWindowMatcherGeneration = -1;

    // The finder thread's own.
    std::shared_ptr<TMatchers> fMatchers; // for the latest query
    bool fCounting = false;
    int64 fCountGeneration = 0;
    int64 fCounted = 0; // everything before this has been counted
    int64 fTotal = 0;
    std::vector<Checkpoint> fCheckpoints;
    int64 fMatchStart = -1; // the latest find's match
    int64 fIndex = 0;
    TFindCount fPosted; // the count last posted
    bool fPostedOnce = false;
    TLineBuckets fMarks; // the lines before fCounted that hold a match
    int64 fCountedLines = 0; // the lines before fCounted
    int64 fMarksGeneration = -1; // the search that began this count
    bool fMarksChanged = false; // since they were last posted
    bigtime_t fMarksPosted = 0;
    // The window has been offered a matcher of this query; a search given up before its end offers none,
    // and the next one of the same query does.
    bool fWindowMatcherOffered = false;
    bool fCopiesReleased = false; // the whole log has been counted once with this query
};

TFinder::Core::Core(BLooper* target, int32 threads)
    : fOwnWorkers(threads > 0 ? std::make_unique<TWorkerPool>(threads, "find worker") : nullptr)
    , fWorkers(fOwnWorkers != nullptr ? fOwnWorkers.get() : &TWorkerPool::Shared())
    , fTarget(target)
{
}

int64 TFinder::Core::Find(std::shared_ptr<const kit::TextSnapshot> text, const TFindRequest& request)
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

void TFinder::Core::TextGrew(std::shared_ptr<const kit::TextSnapshot> text)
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

std::shared_ptr<const TMatcher> TFinder::Core::TakeMatcher(int64 generation)
{
    std::lock_guard guard(fLock);
    if (generation != fWindowMatcherGeneration)
        return nullptr;
    return std::move(fWindowMatcher);
}

void TFinder::Core::Stop()
{
    {
        std::lock_guard guard(fPostLock);
        fTarget = nullptr;
    }
    {
        std::lock_guard guard(fLock);
        fStopping = true;
        fGeneration++; // abandons what runs
    }
    fWake.notify_all();
}

bool TFinder::Core::Abandoned(int64 generation) const
{
    return fGeneration.load(std::memory_order_relaxed) != generation;
}

TTextSearch TFinder::Core::SearchFor(const kit::TextSnapshot& text, int64 generation) const
{
    return TTextSearch(*fWorkers, *fMatchers, text, [this, generation] { return Abandoned(generation); });
}

// A post never blocks: the lock only keeps a stopping finder from posting to a window that is gone.
void TFinder::Core::Post(const BMessage& message)
{
    std::lock_guard guard(fPostLock);
    if (fTarget != nullptr)
        fTarget->PostMessage(&message);
}

// Built with what little memory is left, if any; without it the window is not told, and its status line
// stays as it was until the next search.
template <typename Outcome> void TFinder::Core::PostOutOfMemory(int64 generation)
{
    try {
        Outcome failed;
        failed.generation = generation;
        failed.outOfMemory = true;
        Post(failed.ToMessage());
    } catch (const std::bad_alloc&) {
    }
}

void TFinder::Core::Run()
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
        if (MarksWaiting() && UntilMarksDue() <= 0) {
            guard.unlock();
            PostMarks();
            guard.lock();
            continue;
        }
        if (fCounting && !fWantsText) {
            AskForText(guard);
            continue;
        }
        WaitForWork(guard);
    }
    guard.unlock();
    ReleaseMatchers();
    // Here, not on whichever thread lets go of the finder last: the workers may be finishing a piece.
    fOwnWorkers.reset();
}

// Called with fLock held.
bool TFinder::Core::HasWork() const
{
    return fCounting && fLatestText != nullptr && fLatestText->Length() > fCounted
        && fCountedLength != fLatestText->Length();
}

// Once a while after the last text came: a log that goes quiet then still hands over its last lines.
// Marks that wait for their time wake the thread sooner.
void TFinder::Core::AskForText(std::unique_lock<std::mutex>& guard)
{
    bigtime_t wait = fLastText + kTextInterval - system_time();
    if (wait > 0) {
        if (MarksWaiting())
            wait = std::min(wait, UntilMarksDue());
        fWake.wait_for(guard, std::chrono::microseconds(std::max<bigtime_t>(wait, 0)));
        return;
    }
    fWantsText = true;
    guard.unlock();
    bool asked = true;
    try {
        Post(BMessage(MSG_FIND_TEXT_WANTED));
    } catch (const std::bad_alloc&) {
        asked = false;
    }
    guard.lock();
    if (!asked) {
        fWantsText = false; // asked again after another interval
        fLastText = system_time();
    }
}

// Called with fLock held; marks that wait for their time are among what wakes it.
void TFinder::Core::WaitForWork(std::unique_lock<std::mutex>& guard)
{
    auto woken = [&] { return fStopping || fPending.has_value() || HasWork(); };
    if (MarksWaiting())
        fWake.wait_for(guard, std::chrono::microseconds(std::max<bigtime_t>(UntilMarksDue(), 0)), woken);
    else
        fWake.wait(guard, woken);
}

void TFinder::Core::ResetCount(const TFindQuery& query, int64 generation)
{
    ReleaseMatchers(); // the last expression goes to the workers to free, its budget back as they do
    fCounting = false;
    fMatchers = std::make_shared<TMatchers>(query, fWorkers->Count());
    fCounting = fMatchers->First().IsValid();
    fCounted = 0;
    fTotal = 0;
    fCheckpoints.assign(1, Checkpoint { 0, 0 });
    fPostedOnce = false;
    fMarks = TLineBuckets();
    fCountedLines = 0;
    fMarksGeneration = generation;
    fMarksChanged = false;
    fWindowMatcherOffered = false;
    fCopiesReleased = false;
    std::lock_guard guard(fLock);
    fCountedLength = -1;
}

// A search that runs out of memory says so; the next Find tries again, compiling its query afresh.
void TFinder::Core::RunFind(const Job& job)
{
    TFindResult result;
    result.generation = job.generation;
    try {
        if (fMatchers == nullptr || fMatchers->First().Query() != job.request.query
            || fMatchers->First().OutOfMemory())
            ResetCount(job.request.query, job.generation);
        fMatchStart = -1;
        if (!fCounting) {
            result.error = fMatchers->First().Error();
            result.outOfMemory = fMatchers->First().OutOfMemory();
            Post(result.ToMessage());
            return;
        }
        const kit::TextSnapshot& text = *job.text;
        std::optional<TTextSearch::Match> match = Search(text, job.generation, job.request, &result.wrapped);
        if (Abandoned(job.generation))
            return;
        result.found = match.has_value();
        if (match.has_value()) {
            result.start = match->start;
            result.end = match->end;
        }
        Post(result.ToMessage());
        if (!fWindowMatcherOffered)
            CompileForWindow(job.request.query, job.generation);
        fCountGeneration = job.generation;
        fMatchStart = match.has_value() ? match->start : -1;
        fIndex = 0;
        UpdateIndex(text);
        PostCount(true);
    } catch (const std::bad_alloc&) {
        StopCounting();
        PostOutOfMemory<TFindResult>(job.generation);
    }
}

// From `from` to the end of the log (backward: to its start), and on from the other end when nothing is
// there.
std::optional<TTextSearch::Match> TFinder::Core::Search(
    const kit::TextSnapshot& text, int64 generation, const TFindRequest& request, bool* wrapped) const
{
    TTextSearch search = SearchFor(text, generation);
    int64 length = text.Length();
    int64 from = std::clamp<int64>(request.from, 0, length);
    std::optional<TTextSearch::Match> match;
    if (request.forward) {
        match = search.First(LineStartBefore(text, from), length, from);
        if (!match.has_value() && !Abandoned(generation)) {
            match = search.First(0, LineEndAfter(text, from, length), 0);
            *wrapped = match.has_value();
        }
    } else {
        match = search.Last(0, LineEndAfter(text, from, length), from);
        if (!match.has_value() && !Abandoned(generation)) {
            match = search.Last(LineStartBefore(text, from), length, INT64_MAX);
            *wrapped = match.has_value();
        }
    }
    return match;
}

// A copy of its own: the workers' caches are theirs, and a window that shared them would wait for their
// resets. Without the memory for it the window highlights nothing, and the search goes on.
void TFinder::Core::CompileForWindow(const TFindQuery& query, int64 generation)
{
    fWindowMatcherOffered = true;
    std::shared_ptr<const TMatcher> matcher;
    try {
        auto compiled = std::make_shared<const TMatcher>(query);
        if (compiled->IsValid())
            matcher = std::move(compiled);
    } catch (const std::bad_alloc&) {
    }
    if (matcher == nullptr)
        return;
    {
        std::lock_guard guard(fLock);
        fWindowMatcher = std::move(matcher);
        fWindowMatcherGeneration = generation;
    }
    Post(TFindMatcher { generation }.ToMessage());
}

// Counts what has arrived since the last count, a slice at a time, until a newer find comes.
void TFinder::Core::CountMore(std::shared_ptr<const kit::TextSnapshot> text)
{
    try {
        int64 generation = fGeneration.load();
        TTextSearch search = SearchFor(*text, generation);
        int64 end = WholeLinesEnd(*text, fCounted);
        while (fCounted < end) {
            int64 sliceEnd = LineEndAfter(*text, std::min(end, fCounted + kSliceSize), end);
            std::optional<TTextSearch::Tally> tally = search.TallyLines(fCounted, sliceEnd);
            if (!tally.has_value())
                return;
            fTotal += tally->matches;
            fMarks.MarkLines(fCountedLines, tally->matched);
            fMarksChanged = fMarksChanged || tally->matches > 0;
            fCountedLines += tally->lines;
            fCounted = sliceEnd;
            if (fCounted - fCheckpoints.back().offset >= kSliceSize)
                fCheckpoints.push_back(Checkpoint { fCounted, fTotal });
            PostMarks();
        }
        {
            std::lock_guard guard(fLock);
            fCountedLength = text->Length();
        }
        UpdateIndex(*text);
        PostCount(false);
        PostMarks();
        ReleaseCopies();
    } catch (const std::bad_alloc&) {
        StopCounting();
        PostOutOfMemory<TFindCount>(fCountGeneration);
    }
}

// Counting stops for lack of memory; the next Find compiles its query afresh and counts again.
void TFinder::Core::StopCounting()
{
    fCounting = false;
    ReleaseMatchers();
}

// Each worker frees the copy it compiled, side by side and into the memory pools it took it from, once it is
// between two searches: a costly expression's caches are many small blocks, and freeing all of them here
// would hold up the next search.
void TFinder::Core::ReleaseMatchers()
{
    if (fMatchers == nullptr)
        return;
    fWorkers->RunOnEachLater([going = std::move(fMatchers)](int32 worker) { going->Release(worker); });
}

// Once the whole log is counted, what arrives is counted a few lines at a time with the first matcher: the
// workers' copies go, and their budget with them, to the Matches windows' searches. A search of the whole log
// compiles them again.
void TFinder::Core::ReleaseCopies()
{
    if (fCopiesReleased || fMatchers == nullptr)
        return;
    fCopiesReleased = true;
    fWorkers->RunOnEachLater([matchers = fMatchers](int32 worker) { matchers->Release(worker); });
}

// The found match's place: the matches before the checkpoint below it, and those between.
void TFinder::Core::UpdateIndex(const kit::TextSnapshot& text)
{
    if (fMatchStart < 0 || fIndex > 0 || fCounted <= fMatchStart)
        return;
    auto after = std::upper_bound(fCheckpoints.begin(), fCheckpoints.end(), fMatchStart,
        [](int64 offset, const Checkpoint& checkpoint) { return offset < checkpoint.offset; });
    const Checkpoint& below = *(after - 1);
    std::optional<int64> between
        = SearchFor(text, fCountGeneration)
              .Count(below.offset, LineEndAfter(text, fMatchStart + 1, fCounted), fMatchStart);
    if (between.has_value())
        fIndex = below.count + *between + 1;
}

void TFinder::Core::PostCount(bool always)
{
    if (!fCounting)
        return;
    TFindCount count;
    count.generation = fCountGeneration;
    count.total = fTotal;
    count.index = fIndex;
    {
        std::lock_guard guard(fLock);
        count.complete = !HasWork();
    }
    if (!always && fPostedOnce && count.total == fPosted.total && count.index == fPosted.index
        && count.generation == fPosted.generation && count.complete == fPosted.complete)
        return;
    fPosted = count;
    fPostedOnce = true;
    Post(count.ToMessage());
}

bigtime_t TFinder::Core::UntilMarksDue() const
{
    return fMarksPosted + kMarksInterval - system_time();
}

// When they have changed and their time has come; otherwise the finder's thread comes back for them then.
// Without the memory for the message they are tried again an interval later.
void TFinder::Core::PostMarks()
{
    if (!MarksWaiting() || UntilMarksDue() > 0)
        return;
    bool posted = true;
    try {
        Post(TFindMarks { fMarksGeneration, fMarks }.ToMessage());
    } catch (const std::bad_alloc&) {
        posted = false;
    }
    fMarksChanged = !posted;
    fMarksPosted = system_time();
}

TFinder::TFinder(BLooper* target, int32 threads)
    : fCore(std::make_shared<Core>(target, threads))
{
    fStatus = fThread.Start("finder", [core = fCore] { core->Run(); });
}

TFinder::~TFinder()
{
    fCore->Stop();
    fThread.Retire();
}

int64 TFinder::Find(std::shared_ptr<const kit::TextSnapshot> text, const TFindRequest& request)
{
    return fCore->Find(std::move(text), request);
}

void TFinder::TextGrew(std::shared_ptr<const kit::TextSnapshot> text)
{
    fCore->TextGrew(std::move(text));
}

std::shared_ptr<const TMatcher> TFinder::TakeMatcher(int64 generation)
{
    return fCore->TakeMatcher(generation);
}

int32 TFinder::CountThreads() const
{
    return fCore->CountThreads();
}
