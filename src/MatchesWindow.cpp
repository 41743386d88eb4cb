#include "MatchesWindow.h"

#include "FindCoordinator.h"
#include "FindMessages.h"
#include "View.h"

#include <AppDefs.h>
#include <LineMap.h>
#include <Look.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <StringView.h>
#include <TextView.h>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <new>

namespace {

enum : uint32 {
    kMsgShowLine = FourCC("mshl"), // Return, the context menu's Show in Log
    kMsgStartHighlights = FourCC("mhst"), // the window's first message
};

// Lines listed in one pass: a few milliseconds of the window's thread, so that a window filling with
// millions still paints and answers between passes.
const size_t kLinesAPass = 1 << 18;
// Room around the status line's text.
const float kStatusMargin = 3;

std::string TitleOf(const TFindQuery& query)
{
    return "Matches: " + query.text;
}

} // namespace

std::string TMatchesStatus::Text() const
{
    std::string text = std::to_string(lines) + (lines == 1 ? " line" : " lines");
    if (outOfMemory)
        return text + "; not enough memory to list more matches";
    if (reading)
        return text + "; reading the older log\u2026";
    return text;
}

TMatchesWindow::TMatchesWindow(BLooper* log, int64 id, const TFindQuery& query,
    std::shared_ptr<const kit::TextSnapshot> text, BRect frame)
    : TReadingWindow(frame, TitleOf(query).c_str(), frame.OffsetToCopy(B_ORIGIN), "Matches menu")
    , fLog(log)
    , fId(id)
    , fQuery(query)
{
    LayOutStatusLine();
    SetSizeLimits(kMinimumLogViewSize, B_SIZE_UNLIMITED,
        kMinimumLogViewSize + Bounds().bottom - fView->Frame().bottom, B_SIZE_UNLIMITED);
    AddShortcut(B_ENTER, 0, new BMessage(kMsgShowLine));
    // Closed from the keyboard as the window manager's close button closes it: with no window manager
    // there is nothing else to close it with.
    AddShortcut(B_ESCAPE, 0, new BMessage(B_QUIT_REQUESTED));
    AddShortcut('w', B_COMMAND_KEY, new BMessage(B_QUIT_REQUESTED));
    fFind->SetFindWindowKind("Find in " + TitleOf(query), false);
    try {
        fLines = std::make_shared<kit::LineMap>(text);
        BTextView* view = fView->fTextView;
        view->SetDocument(fLines);
        PostMessage(kMsgStartHighlights);
        // Last: from here on it posts the lines it finds, which wait in the queue until the window is shown.
        fFeed = std::make_shared<TMatchFeed>(query, std::move(text), this, log);
    } catch (const std::bad_alloc&) {
        fFeed.reset();
    }
}

status_t TMatchesWindow::FeedStatus() const
{
    return fFeed != nullptr ? fFeed->InitCheck() : B_NO_MEMORY;
}

// The feed stops posting to this window before it goes, and the text view lets go of the highlighter, which
// the Find window's coordinator would otherwise give back to it as it closes.
TMatchesWindow::~TMatchesWindow()
{
    if (fFeed != nullptr)
        fFeed->Stop();
    fFind.reset();
    fView->fTextView->SetDecorator(nullptr);
}

// Without the memory for them the lines show without highlights, and the window goes on.
void TMatchesWindow::StartHighlights()
{
    try {
        BTextView* view = fView->fTextView;
        fHighlighter = std::make_unique<THighlighter>(fQuery, [view] { view->Invalidate(); });
        fFind->SetRestingDecorator(fHighlighter.get());
    } catch (const std::bad_alloc&) {
        fHighlighter.reset();
    }
}

// A strip of the panel's colour along the bottom, under the text's bars, as tall as a line of the kit's
// font and a margin.
void TMatchesWindow::LayOutStatusLine()
{
    BRect bounds = Bounds();
    auto* strip = new BView(bounds, "status strip", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW);
    strip->SetViewColor(kit::look::kPanel);
    AddChild(strip);
    fStatusLine = new BStringView(BRect(0, 0, 0, 0), "status", fStatus.Text().c_str(), B_FOLLOW_LEFT_RIGHT);
    strip->AddChild(fStatusLine);
    float height = fStatusLine->LineHeight() + 2 * kStatusMargin;
    strip->MoveTo(BPoint(0, bounds.bottom + 1 - height));
    strip->ResizeTo(bounds.Width(), height - 1);
    fStatusLine->MoveTo(BPoint(kStatusMargin * 2, kStatusMargin));
    fStatusLine->ResizeTo(bounds.Width() - 4 * kStatusMargin, fStatusLine->LineHeight() - 1);
    fView->ResizeBy(0, -height);
}

// A double click on a line of the text selects its word, as anywhere, and then shows the line in the log.
// The window counts the clicks as it routes the press.
void TMatchesWindow::DispatchMessage(BMessage* message)
{
    TReadingWindow::DispatchMessage(message);
    if (IsDoubleClick(message))
        ShowSelectedLine();
}

bool TMatchesWindow::IsDoubleClick(BMessage* message) const
{
    BPoint where;
    return message->what == B_MOUSE_DOWN && message->GetInt32("buttons", 0) == B_PRIMARY_MOUSE_BUTTON
        && message->GetInt32("clicks", 1) == 2 && message->FindPoint("where", &where) == B_OK
        && InText(where);
}

void TMatchesWindow::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case MSG_MATCHES_MORE:
        TakeMatches();
        break;
    case kMsgShowLine:
        ShowSelectedLine();
        break;
    case kMsgStartHighlights:
        StartHighlights();
        break;
    default:
        TReadingWindow::MessageReceived(message);
        break;
    }
}

// The window manager's close button: the log window ends this window, so that it never locks one that has
// gone. The window leaves the screen at once.
bool TMatchesWindow::QuitRequested()
{
    Hide();
    BMessage close = TMatchesClose { fId }.ToMessage();
    fLog->PostMessage(&close);
    return false;
}

bigtime_t TMatchesWindow::QueueDrained()
{
    bigtime_t wait = TReadingWindow::QueueDrained();
    return fHighlighter != nullptr && fHighlighter->MatchAhead(*fView->fTextView) ? 0 : wait;
}

void TMatchesWindow::AddMenuItems(BPopUpMenu* menu)
{
    int64 start = 0;
    int64 end = 0;
    fView->fTextView->GetSelection(&start, &end);
    auto* show = new BMenuItem("Show in Log", new BMessage(kMsgShowLine));
    show->SetEnabled(start < end);
    menu->AddItem(show);
    menu->AddItem(FindItem());
}

// Said where the person looks, until the status line next changes.
void TMatchesWindow::ReportCannotOpen(const char* what, status_t why)
{
    std::string report = CannotOpenReport(what, why);
    fprintf(stderr, "%s\n", report.c_str());
    fStatusLine->SetText(report.c_str());
}

// What the feed has found goes into the list a pass at a time; the window asks itself for the next pass,
// which comes after whatever else is waiting, a paint among it. Lines there is no memory for wait for the
// feed's next word, and the status line says so.
void TMatchesWindow::TakeMatches()
{
    if (!ListHeldLines()) {
        fStatus.outOfMemory = true;
        ShowStatus();
        return;
    }
    if (fHeldAt == fHeld.size()) {
        TMatchFeed::Batch batch;
        // While the older log is read the list goes back to be filled again, its pages had once.
        if (!fOlderListed)
            batch.lines = std::move(fHeld);
        fFeed->Take(&batch);
        if (batch.source != nullptr)
            fLines->SetSource(std::move(batch.source));
        fHeld = std::move(batch.lines);
        fHeldAt = 0;
        fStatus.reading = batch.reading;
        fStatus.outOfMemory = batch.outOfMemory;
        if (!ListHeldLines())
            fStatus.outOfMemory = true;
    }
    if (fHeldAt < fHeld.size() && !fStatus.outOfMemory)
        PostMessage(MSG_MATCHES_MORE);
    if (!fOlderListed && !Status().reading)
        OlderLogListed();
    fFind->LineAdded();
    ShowStatus();
}

// The list the older log's lines came in, millions of them perhaps, goes back to the system with its pages
// (MappedAllocator.h), and so does what the heap kept of the rest, so that what the window holds from here
// on is its line map.
void TMatchesWindow::OlderLogListed()
{
    fOlderListed = true;
    TMatchFeed::Lines().swap(fHeld);
    malloc_trim(0);
}

// A pass's worth of the lines held, a batch at a time; false when one of them cannot have its memory.
bool TMatchesWindow::ListHeldLines()
{
    const size_t kBatch = 1024;
    kit::LineMap::Span spans[kBatch];
    size_t end = std::min(fHeld.size(), fHeldAt + kLinesAPass);
    while (fHeldAt < end) {
        size_t count = std::min(kBatch, end - fHeldAt);
        for (size_t i = 0; i < count; i++)
            spans[i] = kit::LineMap::Span { fHeld[fHeldAt + i].start, fHeld[fHeldAt + i].end };
        int64 added = fLines->AddLines(spans, int64(count));
        fHeldAt += size_t(added);
        if (added < int64(count))
            return false;
    }
    if (fHeldAt == fHeld.size()) {
        if (fOlderListed)
            fHeld = {};
        else
            fHeld.clear();
        fHeldAt = 0;
    }
    return true;
}

// The line of the selection's start, or none with nothing selected.
void TMatchesWindow::ShowSelectedLine()
{
    int64 start = 0;
    int64 end = 0;
    fView->fTextView->GetSelection(&start, &end);
    if (start == end || fLines == nullptr || fLines->CountMapped() == 0)
        return;
    int64 line = std::min(fLines->LineAt(start), fLines->CountMapped() - 1);
    int64 logStart = fLines->SourceStart(line);
    BMessage show = TLogLine { logStart, logStart + fLines->LineLength(line) }.ToMessage();
    fLog->PostMessage(&show);
}

// Lines taken and not listed yet are still being read, whichever part of the log they come from.
TMatchesStatus TMatchesWindow::Status() const
{
    TMatchesStatus status = fStatus;
    status.lines = fLines != nullptr ? fLines->CountMapped() : 0;
    status.reading = fStatus.reading || fHeldAt < fHeld.size();
    return status;
}

void TMatchesWindow::ShowStatus()
{
    fStatusLine->SetText(Status().Text().c_str());
}
