#include "MatchFeed.h"

#include "FindMessages.h"
#include "WorkerPool.h"

#include <Looper.h>
#include <Message.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include <malloc.h>

namespace {

// Newer text is asked for half a frame at the earliest after the last came: the log window takes a
// snapshot for the feeds at most that often (a snapshot copies a pointer a MiB of the log). A line that comes
// just after one waits that long for the next, and the other half of the frame is for searching it, posting
// it and listing it: so it is listed within a frame of going into the log.
const bigtime_t kTextInterval = 8'333;
// A window that has not taken the lines it was told of is told again after this long.
const bigtime_t kRepostInterval = 1'000'000;
// A search that could not have its memory tries again after this long, or with newer text.
const bigtime_t kRetryInterval = 1'000'000;
// The lines that may wait for the window, 4 MiB of them; the search waits once there are more, and stops
// if the window has not taken them within kRoomWait, going on from there when it has.
const size_t kMostWaiting = 1 << 18;
// A window filling with the older log takes the queue within milliseconds, and the search goes on with the
// chunks its workers have found ahead; one that takes nothing holds a worker, which other searches share, no
// longer than this.
const bigtime_t kRoomWait = 50'000;

std::chrono::microseconds Micros(bigtime_t time)
{
    return std::chrono::microseconds(std::max<bigtime_t>(time, 0));
}

} // namespace

// Everything the feed's thread works with, shared with the TMatchFeed that hands it text so that the thread
// may go on a moment after the TMatchFeed is gone, until it sees it should stop.
class TMatchFeed::Core {
public:
    Core(const TFindQuery& query, std::shared_ptr<const kit::TextSnapshot> text, BLooper* window,
        BLooper* log, int32 threads);

    // The feed's thread.
    void Run();
    // The rest may be called from any thread.
    void TextGrew(std::shared_ptr<const kit::TextSnapshot> text);
    bool WantsText() const { return fWantsText.load(std::memory_order_relaxed); }
    void Take(Batch* batch);
    void Stop();

private:
    bool HasWork() const;
    void Idle(std::unique_lock<std::mutex>& guard);
    void AskForText(std::unique_lock<std::mutex>& guard);
    bool Prepare();
    void SearchMore(const std::shared_ptr<const kit::TextSnapshot>& text);
    bool Queue(const Lines& lines, const std::shared_ptr<const kit::TextSnapshot>& text, bool reading);
    void OutOfMemory(int64 length);
    void PostMore(std::unique_lock<std::mutex>& guard);
    void PostToWindow(const BMessage& message);
    void PostToLog(const BMessage& message);
    void ReleaseCopies();
    void ReleaseMatchers();
    bool Stopping() const { return fStopping.load(std::memory_order_relaxed); }

    const TFindQuery fQuery;
    std::unique_ptr<TWorkerPool> fOwnWorkers; // for a feed given a number of threads
    TWorkerPool* fWorkers; // those, or the program's

    std::mutex fPostLock;
    BLooper* fWindow; // both null once stopped (fPostLock)
    BLooper* fLog;

    mutable std::mutex fLock;
    std::condition_variable fWake; // the feed's thread waits on it, for text, room in the queue, or the end
    std::atomic<bool> fStopping { false };
    std::shared_ptr<const kit::TextSnapshot> fLatest;
    bool fAsked = false;
    bigtime_t fLastText = 0;
    int64 fSearchedLength = -1; // the length of the text last searched to its end
    bigtime_t fRetryAt = 0; // when a search short of memory tries again; 0 when none is
    // The queue the window takes.
    Lines fQueue;
    std::shared_ptr<const kit::TextSnapshot> fQueueSource;
    bool fReading = true;
    bool fOutOfMemory = false;
    bool fMorePosted = false; // since the window last took the queue
    bigtime_t fPostedAt = 0;

    // The feed thread's own.
    std::shared_ptr<TMatchers> fMatchers;
    bool fFindsNothing = false; // an invalid query: nothing matches
    bool fCopiesReleased = false; // once the older log has been read
    int64 fSearched = 0; // everything before this has been searched
    int64 fOlderEnd = 0; // where the lines of the log as it was at the start end

    // Asked, and not handed text since. The log window reads it for every line it takes: on a cache line of
    // its own, which only an asking or an answer writes, and not the lock and the queue beside it, which the
    // feed's and the Matches window's threads write all the time.
    alignas(64) std::atomic<bool> fWantsText { false };
};

TMatchFeed::Core::Core(const TFindQuery& query, std::shared_ptr<const kit::TextSnapshot> text,
    BLooper* window, BLooper* log, int32 threads)
    : fQuery(query)
    , fOwnWorkers(threads > 0 ? std::make_unique<TWorkerPool>(threads, "match worker") : nullptr)
    , fWorkers(fOwnWorkers != nullptr ? fOwnWorkers.get() : &TWorkerPool::Shared())
    , fWindow(window)
    , fLog(log)
    , fLatest(text != nullptr ? std::move(text) : kit::TextSnapshot::Empty())
    , fLastText(system_time())
{
}

void TMatchFeed::Core::TextGrew(std::shared_ptr<const kit::TextSnapshot> text)
{
    if (text == nullptr)
        return;
    {
        std::lock_guard guard(fLock);
        if (text->Length() >= fLatest->Length())
            fLatest = std::move(text);
        fAsked = false;
        fWantsText = false;
        fLastText = system_time();
    }
    fWake.notify_all();
}

// The list the window hands back, emptied, is the next queue: the older log's millions of lines go through
// the same few pages.
void TMatchFeed::Core::Take(Batch* batch)
{
    Lines spare = std::move(batch->lines);
    spare.clear();
    {
        std::lock_guard guard(fLock);
        batch->lines = std::move(fQueue);
        // Once the older log is read, a few lines come at a time: the pages go back with the spare.
        if (fReading)
            fQueue = std::move(spare);
        else
            fQueue = Lines();
        batch->source = fQueueSource;
        batch->reading = fReading;
        batch->outOfMemory = fOutOfMemory;
        fMorePosted = false;
    }
    fWake.notify_all();
}

void TMatchFeed::Core::Stop()
{
    {
        std::lock_guard guard(fPostLock);
        fWindow = nullptr;
        fLog = nullptr;
    }
    {
        std::lock_guard guard(fLock);
        fStopping = true;
    }
    fWake.notify_all();
}

// A post never blocks: the lock only keeps a stopping feed from posting to a window that is gone.
void TMatchFeed::Core::PostToWindow(const BMessage& message)
{
    std::lock_guard guard(fPostLock);
    if (fWindow != nullptr)
        fWindow->PostMessage(&message);
}

void TMatchFeed::Core::PostToLog(const BMessage& message)
{
    std::lock_guard guard(fPostLock);
    if (fLog != nullptr)
        fLog->PostMessage(&message);
}

void TMatchFeed::Core::Run()
{
    std::unique_lock guard(fLock);
    std::shared_ptr<const kit::TextSnapshot> older = fLatest;
    guard.unlock();
    fOlderEnd = WholeLinesEnd(*older, 0);
    guard.lock();
    while (!fStopping) {
        if (fRetryAt != 0 && system_time() >= fRetryAt) {
            fRetryAt = 0;
            fSearchedLength = -1;
        }
        if (HasWork()) {
            std::shared_ptr<const kit::TextSnapshot> text = fLatest;
            guard.unlock();
            SearchMore(text);
            guard.lock();
            continue;
        }
        if (!fAsked && !fFindsNothing) {
            AskForText(guard);
            continue;
        }
        Idle(guard);
    }
    guard.unlock();
    // Here, not on whichever thread lets go of the feed last: the workers may be finishing a piece.
    ReleaseMatchers();
    fOwnWorkers.reset();
}

// Called with fLock held. A full queue waits for the window first.
bool TMatchFeed::Core::HasWork() const
{
    return !fStopping && !fFindsNothing && fLatest->Length() != fSearchedLength
        && fQueue.size() < kMostWaiting;
}

// Until there is work, or the end; a window that has left the lines it was told of waiting is told again
// now and then, and a search short of memory tries again.
void TMatchFeed::Core::Idle(std::unique_lock<std::mutex>& guard)
{
    bigtime_t deadline = fRetryAt != 0 ? fRetryAt : B_INFINITE_TIMEOUT;
    bool untaken = fMorePosted && !fQueue.empty();
    if (untaken)
        deadline = std::min(deadline, fPostedAt + kRepostInterval);
    auto ready = [&] { return fStopping || HasWork(); };
    if (deadline == B_INFINITE_TIMEOUT) {
        fWake.wait(guard, ready);
        return;
    }
    if (fWake.wait_for(guard, Micros(deadline - system_time()), ready))
        return;
    if (fMorePosted && !fQueue.empty() && system_time() >= fPostedAt + kRepostInterval)
        PostMore(guard);
}

// A frame after the last text came at the earliest; a log that goes quiet then still hands over its last
// lines, with the next line it takes.
void TMatchFeed::Core::AskForText(std::unique_lock<std::mutex>& guard)
{
    bigtime_t wait = fLastText + kTextInterval - system_time();
    if (wait > 0) {
        fWake.wait_for(guard, Micros(wait), [&] { return fStopping || HasWork(); });
        return;
    }
    fAsked = true;
    fWantsText = true;
    int64 length = fLatest->Length();
    guard.unlock();
    bool asked = true;
    try {
        PostToLog(TMatchesTextWanted { length }.ToMessage());
    } catch (const std::bad_alloc&) {
        asked = false;
    }
    guard.lock();
    if (!asked) {
        fAsked = false; // asked again half a frame later
        fLastText = system_time();
    }
}

// The query made ready for the workers, once; false when its memory cannot be had. An invalid query (the
// Find window lets none through) finds nothing.
bool TMatchFeed::Core::Prepare()
{
    if (fMatchers != nullptr)
        return true;
    auto matchers = std::make_shared<TMatchers>(fQuery, fWorkers->Count());
    if (matchers->First().OutOfMemory())
        return false;
    fFindsNothing = !matchers->First().IsValid();
    fMatchers = std::move(matchers);
    return true;
}

// From where the last search ended to the end of the last whole line, each chunk's lines queued as soon as
// those before them are. The place in the log moves on with what is queued, so that a search stopped or
// short of memory goes on from there.
void TMatchFeed::Core::SearchMore(const std::shared_ptr<const kit::TextSnapshot>& text)
{
    try {
        if (!Prepare()) {
            OutOfMemory(text->Length());
            return;
        }
        Lines none;
        if (fFindsNothing) {
            Queue(none, text, false);
            return;
        }
        TTextSearch search(*fWorkers, *fMatchers, *text, [this] { return Stopping(); });
        auto take = [&](const Lines& lines, int64 through) {
            if (Stopping())
                return false;
            bool room = Queue(lines, text, through < fOlderEnd);
            fSearched = through;
            return room;
        };
        if (!search.MatchingLines(fSearched, WholeLinesEnd(*text, fSearched), take))
            return;
        Queue(none, text, fSearched < fOlderEnd);
        if (fSearched >= fOlderEnd)
            ReleaseCopies();
        std::lock_guard guard(fLock);
        fSearchedLength = text->Length();
    } catch (const std::bad_alloc&) {
        OutOfMemory(text->Length());
    }
}

// The workers' copies of the expression were for reading the older log side by side; the newest lines, a
// few at a time, are searched with the first, and the budget they held goes to other searches.
void TMatchFeed::Core::ReleaseCopies()
{
    if (fCopiesReleased || fMatchers == nullptr)
        return;
    fCopiesReleased = true;
    fWorkers->RunOnEachLater([matchers = fMatchers](int32 worker) { matchers->Release(worker); });
}

// Queues a chunk's lines, once there is room or kRoomWait has gone by; the window hears of lines, or of the
// search's state when it changes. False when the feed stops, or when the queue is still full: the search
// then stops after these lines, and goes on from there once the window has taken them (HasWork). Throws
// std::bad_alloc, with nothing queued, when the queue cannot grow.
bool TMatchFeed::Core::Queue(
    const Lines& lines, const std::shared_ptr<const kit::TextSnapshot>& text, bool reading)
{
    std::unique_lock guard(fLock);
    bool room = lines.empty() || fWake.wait_for(guard, Micros(kRoomWait), [&] {
        return fStopping || fQueue.size() < kMostWaiting;
    });
    if (fStopping)
        return false;
    bool changed = !lines.empty() || reading != fReading || fOutOfMemory;
    // Growing as a vector grows, by half or more at a time: what was queued is copied a few times at most.
    fQueue.insert(fQueue.end(), lines.begin(), lines.end());
    fQueueSource = text;
    fReading = reading;
    fOutOfMemory = false;
    if (changed && !fMorePosted)
        PostMore(guard);
    return room;
}

// The search stays where it is, and the window hears why.
void TMatchFeed::Core::OutOfMemory(int64 length)
{
    std::unique_lock guard(fLock);
    fSearchedLength = length;
    fRetryAt = system_time() + kRetryInterval;
    if (!fOutOfMemory) {
        fOutOfMemory = true;
        if (!fMorePosted)
            PostMore(guard);
    }
}

// Called with fLock held. A post that cannot have its memory is made again with the next lines.
void TMatchFeed::Core::PostMore(std::unique_lock<std::mutex>&)
{
    try {
        PostToWindow(BMessage(MSG_MATCHES_MORE));
        fMorePosted = true;
        fPostedAt = system_time();
    } catch (const std::bad_alloc&) {
    }
}

// Each worker frees the copy it compiled, as the finder's do, the last of them the first. A window that
// goes leaves free memory in the heap of every thread that searched or drew for it: the heap then gives it
// back to the system, so that closing windows gives back what opening them took.
void TMatchFeed::Core::ReleaseMatchers()
{
    std::shared_ptr<TMatchers> going = std::move(fMatchers);
    fWorkers->RunOnEachLater(
        [going = std::move(going)](int32 worker) {
            if (going != nullptr)
                going->Release(worker);
        },
        [] { malloc_trim(0); });
}

TMatchFeed::TMatchFeed(const TFindQuery& query, std::shared_ptr<const kit::TextSnapshot> text,
    BLooper* window, BLooper* log, int32 threads)
    : fCore(std::make_shared<Core>(query, std::move(text), window, log, threads))
{
    fStatus = fThread.Start("match feed", [core = fCore] { core->Run(); });
}

TMatchFeed::~TMatchFeed()
{
    fCore->Stop();
    fThread.Retire();
}

void TMatchFeed::TextGrew(std::shared_ptr<const kit::TextSnapshot> text)
{
    fCore->TextGrew(std::move(text));
}

bool TMatchFeed::WantsText() const
{
    return fCore->WantsText();
}

void TMatchFeed::Take(Batch* batch)
{
    fCore->Take(batch);
}

void TMatchFeed::Stop()
{
    fCore->Stop();
}
