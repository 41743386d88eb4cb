#include "FindCoordinator.h"

#include "FindMessages.h"
#include "FindPlacement.h"
#include "Finder.h"

#include <Message.h>
#include <ScrollBar.h>
#include <TextView.h>
#include <Window.h>

#include <algorithm>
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
    , fMarker(text)
{
}

TFindCoordinator::~TFindCoordinator()
{
    Close();
}

void TFindCoordinator::SetFindWindowKind(const std::string& title, bool listsMatches)
{
    fFindTitle = title;
    fListsMatches = listsMatches;
}

void TFindCoordinator::SetRestingDecorator(kit::TextDecorator* decorator)
{
    fResting = decorator;
    ShowMatches();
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
    fFindShown = false;
    ShowMatches();
}

status_t TFindCoordinator::ShowFindWindow()
{
    if (fFindWindow == nullptr) {
        fFindWindow = new TFindWindow(fWindow, fWindow->Frame(), fFindTitle.c_str(), fListsMatches,
            fOtherWindows ? fOtherWindows() : std::vector<BRect>());
        if (fFindWindow->InitCheck() == B_OK)
            fFindWindow->Show();
        status_t status = fFindWindow->InitCheck();
        if (status != B_OK) {
            CloseFindWindow();
            return status;
        }
    } else if (fFindWindow->IsHidden()) {
        if (fFindWindow->Lock()) {
            fFindWindow->PlaceAgain(fWindow->Frame(), fOtherWindows ? fOtherWindows() : std::vector<BRect>());
            fFindWindow->Unlock();
        }
        fFindWindow->Show();
    }
    fFindWindow->Activate();
    fFindWindow->PostMessage(MSG_FIND_FOCUS);
    // What is typed now searches from where the person is now.
    fTypingFrom = -1;
    fFindShown = true;
    ShowMatches();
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
    case MSG_FIND_MARKS:
        MarksCame(message);
        return true;
    case MSG_FIND_MATCHER:
        MatcherReady(message);
        return true;
    case MSG_FIND_TEXT_WANTED:
        fTextWanted = true;
        HandOverText();
        return true;
    case MSG_FIND_HIDDEN:
        fFindShown = false;
        ShowMatches();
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
    request.from = direction == 0 ? TypingFrom() : SearchFrom(direction);
    if (direction != 0)
        fTypingFrom = -1;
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

// Where the person is: the selection while it lies in view (the current match is one), else the view
// itself. Next goes on from the end of the selection, Previous back from its start; with none in view, from
// the top of what is in view (Next) or its bottom (Previous). A selection that has scrolled away, or is
// larger than the view (Select All), says nothing of where the person reads.
int64 TFindCoordinator::SearchFrom(int32 direction) const
{
    int64 start = 0;
    int64 end = 0;
    fText->GetSelection(&start, &end);
    if (start < end && InView(start, end))
        return direction > 0 ? end : start;
    int64 top = 0;
    int64 bottom = 0;
    fText->GetVisibleLines(&top, &bottom);
    return direction < 0 ? fText->OffsetAt(bottom + 1) : fText->OffsetAt(top);
}

// Typed text searches from where the typing began, so that what each keystroke finds, and whether it had to
// wrap, is said of that one place: typing more of a word keeps its match, and a match found only past the end
// is said to have wrapped at every keystroke after. The typing goes on while its search is still running or
// the person has left alone what it showed: the match in view, or with none, the view where it was.
int64 TFindCoordinator::TypingFrom()
{
    if (fTypingFrom < 0 || !TypingGoesOn())
        fTypingFrom = SearchFrom(0);
    return fTypingFrom;
}

bool TFindCoordinator::TypingGoesOn() const
{
    if (fAnswered != fGeneration)
        return true;
    int64 start = 0;
    int64 end = 0;
    fText->GetSelection(&start, &end);
    if (start != fLeftStart || end != fLeftEnd)
        return false;
    return start < end ? InView(start, end) : TopLine() == fLeftTop;
}

int64 TFindCoordinator::TopLine() const
{
    int64 top = 0;
    fText->GetVisibleLines(&top, nullptr);
    return top;
}

// Every line of [start, end) at least partly in view; an empty range, its line.
bool TFindCoordinator::InView(int64 start, int64 end) const
{
    int64 top = 0;
    int64 bottom = 0;
    fText->GetVisibleLines(&top, &bottom);
    return fText->LineAt(start) >= top && fText->LineAt(std::max(start, end - 1)) <= bottom;
}

// Typing goes on from here as from any outcome: a field emptied and typed into again searches from where the
// typing began, unless the person has moved meanwhile.
void TFindCoordinator::EndSearch(const TFindStatus& status)
{
    ForgetMatches();
    fFinder.reset();
    fGeneration = -1;
    fAnswered = -1;
    fTextWanted = false;
    fStatus = status;
    RememberWhatWasLeft();
    ShowStatus();
}

void TFindCoordinator::RememberWhatWasLeft()
{
    fText->GetSelection(&fLeftStart, &fLeftEnd);
    fLeftTop = TopLine();
}

void TFindCoordinator::FoundMatch(const BMessage* message)
{
    TFindResult result = TFindResult::FromMessage(*message);
    if (result.generation != fGeneration)
        return;
    fAnswered = result.generation;
    bool forward = fStatus.forward;
    fStatus = TFindStatus();
    fStatus.searched = true;
    fStatus.forward = forward;
    fStatus.error = result.error;
    fStatus.outOfMemory = result.outOfMemory;
    fStatus.found = result.found;
    fStatus.wrapped = result.wrapped;
    if (!result.error.empty() || result.outOfMemory)
        ForgetMatches();
    if (result.found) {
        fMatchStart = result.start;
        fMatchEnd = result.end;
        fText->Select(result.start, result.end);
        ScrollToMatch(result.start, result.end);
    } else if (result.error.empty() && !result.outOfMemory) {
        LetGoOfMatch();
    }
    RememberWhatWasLeft();
    ShowStatus();
}

// Nothing found: the match found before is no longer one, and must not look like one beside "Not found".
// A selection the person made stays.
void TFindCoordinator::LetGoOfMatch()
{
    int64 start = 0;
    int64 end = 0;
    fText->GetSelection(&start, &end);
    if (start < end && start == fMatchStart && end == fMatchEnd)
        fText->Select(start, start);
}

// Where it reads well: a few lines inside the view, or its middle after a jump (BTextView::ScrollToRange).
// The log then holds there while lines arrive below.
void TFindCoordinator::ScrollToMatch(int64 start, int64 end)
{
    fText->ScrollToRange(start, end, FindWindowCovers());
    fText->SetFollowing(false);
}

BRect TFindCoordinator::ShownFindFrame() const
{
    if (!fFindShown || fFindWindow == nullptr || !fFindWindow->Lock())
        return BRect();
    BRect find = fFindWindow->IsHidden() ? BRect() : fFindWindow->Frame();
    fFindWindow->Unlock();
    return find;
}

// What the Find window hides of the log window, in the log window's coordinates, where it lies over it:
// a match goes clear of it. Invalid while it is not shown.
BRect TFindCoordinator::FindWindowCovers() const
{
    if (!fFindShown || fFindWindow == nullptr || !fFindWindow->Lock())
        return BRect();
    BRect find = fFindWindow->Frame();
    bool hidden = fFindWindow->IsHidden();
    fFindWindow->Unlock();
    if (hidden)
        return BRect();
    BRect log = fWindow->Frame();
    return FramedWindowCovers(find).OffsetByCopy(-log.left, -log.top);
}

void TFindCoordinator::CountedMatches(const BMessage* message)
{
    TFindCount count = TFindCount::FromMessage(*message);
    if (count.generation != fGeneration)
        return;
    // A matcher of this search's query would have come by now: without one, what is highlighted is another
    // query's.
    if (fHighlighter != nullptr && fHighlighter->Query() != fLastQuery)
        ForgetMatches();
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

// A matcher of the latest query: the highlights change to it at once, and the marks start again from none.
// Without the memory for the highlighter the log shows no highlights, and the search goes on.
void TFindCoordinator::MatcherReady(const BMessage* message)
{
    int64 generation = TFindMatcher::FromMessage(*message).generation;
    std::shared_ptr<const TMatcher> matcher = fFinder != nullptr ? fFinder->TakeMatcher(generation) : nullptr;
    if (matcher == nullptr || matcher->Query() != fLastQuery)
        return;
    ForgetMatches();
    try {
        fHighlighter
            = std::make_unique<THighlighter>(std::move(matcher), [text = fText] { text->Invalidate(); });
    } catch (const std::bad_alloc&) {
        return;
    }
    fMarksGeneration = generation;
    ShowMatches();
}

void TFindCoordinator::MarksCame(const BMessage* message)
{
    TFindMarks marks = TFindMarks::FromMessage(*message);
    if (fHighlighter == nullptr || marks.generation != fMarksGeneration)
        return;
    fMarker.SetLines(marks.lines);
    BScrollBar* bar = fText->ScrollBar(B_VERTICAL);
    if (fFindShown && bar != nullptr)
        bar->Invalidate();
}

// Taken from the views before it goes.
void TFindCoordinator::ForgetMatches()
{
    if (fHighlighter == nullptr)
        return;
    std::unique_ptr<THighlighter> going = std::move(fHighlighter);
    ShowMatches();
    fMarker.SetLines(TLineBuckets());
    fMarksGeneration = -1;
}

bool TFindCoordinator::MatchAhead()
{
    return fFindShown && fHighlighter != nullptr && fHighlighter->MatchAhead(*fText);
}

void TFindCoordinator::ShowMatches()
{
    bool shown = fFindShown && fHighlighter != nullptr;
    fText->SetDecorator(shown ? fHighlighter.get() : fResting);
    if (BScrollBar* bar = fText->ScrollBar(B_VERTICAL))
        bar->SetMarker(shown ? &fMarker : nullptr);
}

void TFindCoordinator::SayInStatus(const std::string& text)
{
    if (fFindWindow == nullptr)
        return;
    try {
        BMessage message(MSG_FIND_STATUS);
        message.AddString("status", text);
        fFindWindow->PostMessage(&message);
    } catch (const std::bad_alloc&) {
    }
}
