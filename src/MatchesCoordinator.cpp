#include "MatchesCoordinator.h"

#include "FindMessages.h"
#include "FindPlacement.h"
#include "MatchFeed.h"
#include "MatchesWindow.h"

#include <Message.h>
#include <Screen.h>
#include <TextView.h>
#include <Window.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

namespace {

// The feeds are handed text at the end of a pass at most this often: a log that takes lines as fast as
// they come ends a pass every few lines, and a Matches window told of lines more than twice a frame paints
// once a frame, as the log does under a flood (FramePacer.h), which could leave it up to a frame behind.
const bigtime_t kLeastTextInterval = 4'000;

} // namespace

TMatchesCoordinator::TMatchesCoordinator(BWindow* window, BTextView* text)
    : fWindow(window)
    , fText(text)
{
}

TMatchesCoordinator::~TMatchesCoordinator()
{
    Close();
}

TMatchesWindow* TMatchesCoordinator::WindowAt(int32 index) const
{
    return index >= 0 && index < CountWindows() ? fEntries[size_t(index)].window : nullptr;
}

namespace {

// The frame of a window of another thread; a Matches window never waits for the log window, so locking it
// from here cannot deadlock.
BRect FrameOf(BWindow* window)
{
    if (!window->Lock())
        return BRect();
    BRect frame = window->Frame();
    window->Unlock();
    return frame;
}

// A window still where it was put: at a resolution of its own a frame may come back a unit off.
bool StillAt(BRect frame, BRect placed)
{
    const float kSlack = 2;
    return std::abs(frame.left - placed.left) <= kSlack && std::abs(frame.top - placed.top) <= kSlack
        && std::abs(frame.right - placed.right) <= kSlack && std::abs(frame.bottom - placed.bottom) <= kSlack;
}

} // namespace

std::vector<BRect> TMatchesCoordinator::Frames() const
{
    std::vector<BRect> frames;
    for (const Entry& entry : fEntries)
        frames.push_back(FrameOf(entry.window));
    return frames;
}

// Those still where they were put are tiled again, with the new one when one opens; the rest are in the
// way, with the Find window. Where no room holds them all apart, the new one goes over the log's older half
// and none moves.
TMatchesCoordinator::Arrangement TMatchesCoordinator::Arrange(bool opening) const
{
    TPlacementScreen screen = PlacementScreen(fWindow);
    std::vector<BRect> others;
    if (fFindFrame) {
        BRect find = fFindFrame();
        if (find.IsValid())
            others.push_back(find);
    }
    std::vector<size_t> tiled;
    for (size_t i = 0; i < fEntries.size(); i++) {
        BRect frame = FrameOf(fEntries[i].window);
        if (StillAt(frame, fEntries[i].placed))
            tiled.push_back(i);
        else
            others.push_back(frame);
    }
    Arrangement arrangement;
    std::vector<BRect> frames
        = MatchesWindowFrames(fWindow->Frame(), screen, int32(tiled.size()) + (opening ? 1 : 0), others);
    if (frames.empty()) {
        if (opening)
            arrangement.frame = MatchesWindowFallback(fWindow->Frame(), screen, int32(fEntries.size()));
        return arrangement;
    }
    for (size_t k = 0; k < tiled.size(); k++)
        arrangement.moves.emplace_back(tiled[k], frames[k]);
    if (opening)
        arrangement.frame = frames.back();
    return arrangement;
}

void TMatchesCoordinator::Rearrange(const Arrangement& arrangement)
{
    for (const auto& [index, frame] : arrangement.moves) {
        Entry& entry = fEntries[index];
        if (!entry.window->Lock())
            continue;
        entry.window->MoveTo(frame.LeftTop());
        entry.window->ResizeTo(frame.Width(), frame.Height());
        entry.window->Unlock();
        entry.placed = frame;
    }
}

// The window is made with the log as it is now, which the other feeds are handed too: one snapshot.
status_t TMatchesCoordinator::Open(const TFindQuery& query)
{
    if (CountWindows() >= kMostWindows) {
        if (!fSaidTooMany)
            fprintf(stderr,
                "kelvane: cannot open a Matches window: %d are open, the most there may be; close one "
                "first\n",
                int(kMostWindows));
        fSaidTooMany = true;
        return B_BUSY;
    }
    std::shared_ptr<const kit::TextSnapshot> snapshot = fText->Snapshot();
    if (snapshot == nullptr)
        return B_NO_MEMORY;
    TMatchesWindow* window = nullptr;
    Arrangement arrangement;
    try {
        fEntries.reserve(fEntries.size() + 1);
        arrangement = Arrange(true);
        window = new TMatchesWindow(fWindow, fNextId, query, snapshot, arrangement.frame);
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    status_t status = window->InitCheck() != B_OK ? window->InitCheck() : window->FeedStatus();
    if (status == B_OK) {
        window->Show();
        status = window->InitCheck();
    }
    if (status != B_OK) {
        if (window->Lock())
            window->Quit();
        return status;
    }
    Rearrange(arrangement);
    fEntries.push_back(Entry { fNextId++, window, window->Feed(), arrangement.frame });
    fHandedLength = snapshot->Length();
    for (const Entry& entry : fEntries)
        entry.feed->TextGrew(snapshot);
    return B_OK;
}

bool TMatchesCoordinator::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case MSG_MATCHES_TEXT_WANTED:
        TextWanted(TMatchesTextWanted::FromMessage(*message).length);
        return true;
    case MSG_MATCHES_CLOSE:
        CloseWindow(TMatchesClose::FromMessage(*message).window);
        return true;
    case MSG_SHOW_LOG_LINE: {
        TLogLine line = TLogLine::FromMessage(*message);
        ShowLine(line.start, line.end);
        return true;
    }
    default:
        return false;
    }
}

// A feed that asks with less than it was handed since has the newer text waiting for it already.
void TMatchesCoordinator::TextWanted(int64 length)
{
    if (length < fHandedLength)
        return;
    fTextWanted = true;
    HandOverText();
}

// A feed may have asked while the log window takes a run of lines, which its message waits behind.
void TMatchesCoordinator::LineAdded()
{
    if (fTextWanted || std::any_of(fEntries.begin(), fEntries.end(), [](const Entry& entry) {
            return entry.feed->WantsText();
        }))
        HandOverText();
}

// A log window that has taken a flood sleeps until its next frame and wakes for no single post, so a feed
// that asks meanwhile would have the lines the log has shown a frame late: they go to the feeds before it
// sleeps.
void TMatchesCoordinator::PassEnded()
{
    if (fTextWanted || system_time() - fHandedAt >= kLeastTextInterval)
        HandOverText();
}

bigtime_t TMatchesCoordinator::QueueDrained()
{
    if (fEntries.empty() || fText->TextLength() == fHandedLength)
        return B_INFINITE_TIMEOUT;
    const bigtime_t since = system_time() - fHandedAt;
    if (!fTextWanted && since < kLeastTextInterval)
        return kLeastTextInterval - since;
    HandOverText();
    // Memory short: the snapshot is tried again an interval on.
    return fText->TextLength() == fHandedLength ? B_INFINITE_TIMEOUT : kLeastTextInterval;
}

// With memory short there may be no snapshot this time; a later line brings one.
void TMatchesCoordinator::HandOverText()
{
    if (fEntries.empty() || fText->TextLength() == fHandedLength)
        return;
    std::shared_ptr<const kit::TextSnapshot> snapshot = fText->Snapshot();
    if (snapshot == nullptr)
        return;
    fTextWanted = false;
    fHandedLength = snapshot->Length();
    fHandedAt = system_time();
    for (const Entry& entry : fEntries)
        entry.feed->TextGrew(snapshot);
}

// A Matches window never waits for the log window, so locking it from here cannot deadlock. The windows
// left share the room it leaves.
void TMatchesCoordinator::CloseWindow(int64 id, bool rearrange)
{
    auto found
        = std::find_if(fEntries.begin(), fEntries.end(), [id](const Entry& entry) { return entry.id == id; });
    if (found == fEntries.end())
        return;
    if (found->window->Lock())
        found->window->Quit();
    fEntries.erase(found);
    // What the windows' threads took came from heaps of their own, which give memory back only when
    // trimmed; the last one gone, the program is as it was before the first opened.
    if (fEntries.empty())
        malloc_trim(0);
    if (rearrange && !fEntries.empty()) {
        try {
            Rearrange(Arrange(false));
        } catch (const std::bad_alloc&) {
            // They stay where they are.
        }
    }
    fSaidTooMany = false;
}

std::string TMatchesCoordinator::TooManyReport()
{
    return std::to_string(kMostWindows) + " Matches windows are open: close one first";
}

void TMatchesCoordinator::Close()
{
    while (!fEntries.empty())
        CloseWindow(fEntries.back().id, false);
}

// Selected afresh, even where it was selected already, so that PRIMARY comes back to the log from the
// Matches window that took it with the double click.
void TMatchesCoordinator::ShowLine(int64 start, int64 end)
{
    int64 length = fText->TextLength();
    if (start < 0 || start > end || end > length)
        return;
    fText->Select(start, start);
    fText->Select(start, std::min(end + 1, length));
    fText->ScrollToRange(start, end);
    fText->SetFollowing(false);
    fWindow->Activate();
}
