#include "FindCoordinator.h"

#include "FindMessages.h"
#include "Finder.h"

#include <Message.h>
#include <TextView.h>
#include <Window.h>

#include <new>

namespace {

// Null when the finder cannot have its memory or its thread.
std::unique_ptr<TFinder> MakeFinder(BWindow* target)
{
    try {
        auto finder = std::make_unique<TFinder>(target);
        if (finder->InitCheck() == B_OK)
            return finder;
    } catch (const std::bad_alloc&) {
    }
    return nullptr;
}

} // namespace

TFindCoordinator::TFindCoordinator(BWindow* window, BTextView* text)
    : fWindow(window)
    , fText(text)
{
}

TFindCoordinator::~TFindCoordinator()
{
    Close();
}

void TFindCoordinator::Close()
{
    CloseFindWindow();
    fFinder.reset();
}

// The Find window never waits for the log window, so locking it from here cannot deadlock.
void TFindCoordinator::CloseFindWindow()
{
    if (fFindWindow != nullptr && fFindWindow->Lock())
        fFindWindow->Quit();
    fFindWindow = nullptr;
}

status_t TFindCoordinator::ShowFindWindow()
{
    if (fFindWindow == nullptr) {
        fFindWindow = new TFindWindow(fWindow, fWindow->Frame());
        if (fFindWindow->InitCheck() == B_OK)
            fFindWindow->Show();
        status_t status = fFindWindow->InitCheck();
        if (status != B_OK) {
            CloseFindWindow();
            return status;
        }
    } else if (fFindWindow->IsHidden()) {
        fFindWindow->Show();
    }
    fFindWindow->Activate();
    fFindWindow->PostMessage(MSG_FIND_FOCUS);
    ShowStatus();
    return B_OK;
}

bool TFindCoordinator::FindAgain(int32 direction)
{
    if (fLastQuery.text.empty())
        return false;
    Find(fLastQuery, direction);
    return true;
}

bool TFindCoordinator::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case MSG_FIND: {
        TFindCommand command = TFindCommand::FromMessage(*message);
        Find(command.query, command.direction);
        return true;
    }
    case MSG_FIND_RESULT:
        FoundMatch(message);
        return true;
    case MSG_FIND_COUNT:
        CountedMatches(message);
        return true;
    case MSG_FIND_TEXT_WANTED:
        fTextWanted = true;
        HandOverText();
        return true;
    default:
        return false;
    }
}

void TFindCoordinator::Find(const TFindQuery& query, int32 direction)
{
    fLastQuery = query;
    if (query.text.empty()) {
        EndSearch(TFindStatus());
        return;
    }
    TFindRequest request;
    request.query = query;
    request.forward = direction >= 0;
    request.from = SearchFrom(direction);
    fStatus.forward = request.forward;
    std::shared_ptr<const kit::TextSnapshot> snapshot = fText->Snapshot();
    // The finder's threads start with the first search: a log nobody searches costs none.
    if (snapshot != nullptr && fFinder == nullptr)
        fFinder = MakeFinder(fWindow);
    if (snapshot == nullptr || fFinder == nullptr) {
        TFindStatus status;
        status.searched = true;
        status.outOfMemory = true;
        EndSearch(status);
        return;
    }
    fHandedLength = snapshot->Length();
    fGeneration = fFinder->Find(std::move(snapshot), request);
}

// Next goes on from the end of the selection, Previous back from its start; with nothing selected, from the
// top of what is in view (Next) or its bottom (Previous). A changed text searches on from where the current
// match starts, so that typing more of a word keeps it.
int64 TFindCoordinator::SearchFrom(int32 direction) const
{
    int64 start = 0;
    int64 end = 0;
    fText->GetSelection(&start, &end);
    if (start == end) {
        int64 top = 0;
        int64 bottom = 0;
        fText->GetVisibleLines(&top, &bottom);
        start = end = direction < 0 ? fText->OffsetAt(bottom + 1) : fText->OffsetAt(top);
    }
    return direction > 0 ? end : start;
}

void TFindCoordinator::EndSearch(const TFindStatus& status)
{
    fFinder.reset();
    fGeneration = -1;
    fTextWanted = false;
    fStatus = status;
    ShowStatus();
}

void TFindCoordinator::FoundMatch(const BMessage* message)
{
    TFindResult result = TFindResult::FromMessage(*message);
    if (result.generation != fGeneration)
        return;
    bool forward = fStatus.forward;
    fStatus = TFindStatus();
    fStatus.searched = true;
    fStatus.forward = forward;
    fStatus.error = result.error;
    fStatus.outOfMemory = result.outOfMemory;
    fStatus.found = result.found;
    fStatus.wrapped = result.wrapped;
    if (result.found) {
        fMatchStart = result.start;
        fMatchEnd = result.end;
        fText->Select(result.start, result.end);
        ScrollToMatch(result.start, result.end);
    }
    ShowStatus();
}

// Where it reads well: a few lines inside the view, or its middle after a jump (BTextView::ScrollToRange).
// The log then holds there while lines arrive below.
void TFindCoordinator::ScrollToMatch(int64 start, int64 end)
{
    fText->ScrollToRange(start, end);
    fText->SetFollowing(false);
}

void TFindCoordinator::CountedMatches(const BMessage* message)
{
    TFindCount count = TFindCount::FromMessage(*message);
    if (count.generation != fGeneration)
        return;
    fStatus.total = count.total;
    fStatus.index = count.index;
    fStatus.complete = count.complete;
    fStatus.outOfMemory = fStatus.outOfMemory || count.outOfMemory;
    ShowStatus();
}

void TFindCoordinator::LineAdded()
{
    if (fTextWanted)
        HandOverText();
}

// The finder asked for newer text: it gets it as soon as there is some, with the next line at the latest.
// With memory short there may be no snapshot this time; a later line brings one.
void TFindCoordinator::HandOverText()
{
    if (fFinder == nullptr || fText->TextLength() == fHandedLength)
        return;
    std::shared_ptr<const kit::TextSnapshot> snapshot = fText->Snapshot();
    if (snapshot == nullptr)
        return;
    fTextWanted = false;
    fHandedLength = snapshot->Length();
    fFinder->TextGrew(std::move(snapshot));
}

// Selected, and its line at least partly in view. Asked once a pass, which is cheap enough.
bool TFindCoordinator::MatchIsOnScreen() const
{
    int64 start = 0;
    int64 end = 0;
    fText->GetSelection(&start, &end);
    if (start != fMatchStart || end != fMatchEnd)
        return false;
    int64 top = 0;
    int64 bottom = 0;
    fText->GetVisibleLines(&top, &bottom);
    int64 line = fText->LineAt(fMatchStart);
    return line >= top && line <= bottom;
}

// A click, a key, the wheel or a menu's Select All may have taken the person off the match the status line
// names, or back to it.
void TFindCoordinator::PassEnded()
{
    if (fFindWindow == nullptr || !fStatus.found || MatchIsOnScreen() == fShownOnScreen)
        return;
    ShowStatus();
}

TFindStatus TFindCoordinator::Status() const
{
    TFindStatus status = fStatus;
    status.onScreen = status.found && MatchIsOnScreen();
    return status;
}

void TFindCoordinator::ShowStatus()
{
    if (fFindWindow == nullptr)
        return;
    TFindStatus status = Status();
    fShownOnScreen = status.onScreen;
    BMessage message(MSG_FIND_STATUS);
    message.AddString("status", status.Text());
    fFindWindow->PostMessage(&message);
}
