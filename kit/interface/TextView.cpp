#include <TextView.h>

#include <ScrollBar.h>
#include <Window.h>

#include "BufferDocument.h"
#include "LineGeometry.h"
#include "WindowAccess.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace {

int32 ClampToInt32(int64 value)
{
    return int32(std::min<int64>(value, INT32_MAX));
}

// The most a run of appends gathers before the document takes it: a flood's pass goes in in pieces this
// large, and the run's buffer, kept from one run to the next, holds no more.
const size_t kLargestRun = 64 * 1024;

} // namespace

BTextView::BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags)
    , fDocument(std::make_shared<kit::BufferDocument>())
    , fTextRect(textRect)
{
    fDocument->AddObserver(this);
    RefreshFont();
}

// A run not yet taken goes into the document first: another view may show it after this one is gone.
BTextView::~BTextView()
{
    TakeRun();
    fDocument->RemoveObserver(this);
}

std::shared_ptr<kit::TextDocument> BTextView::Document() const
{
    TakeRun();
    return fDocument;
}

// Shown from its start, nothing selected; a following view goes on following at the new text's end.
void BTextView::SetDocument(std::shared_ptr<kit::TextDocument> document)
{
    if (document == nullptr || document == fDocument)
        return;
    Settle();
    fDocument->RemoveObserver(this);
    fDocument = std::move(document);
    fDocument->AddObserver(this);
    fSelStart = fSelEnd = fAnchor = 0;
    fDragGranularity = Granularity::Character;
    fGoalCaret = -1;
    Changed(0);
    Invalidate();
}

// --- Text ---

void BTextView::Insert(const char* text, const text_run_array*)
{
    if (text != nullptr)
        InsertAt(fSelStart, text, int64(strlen(text)));
}

void BTextView::Insert(const char* text, int32 length, const text_run_array*)
{
    InsertAt(fSelStart, text, length);
}

void BTextView::Insert(int32 offset, const char* text, int32 length, const text_run_array*)
{
    InsertAt(offset, text, length);
}

void BTextView::Insert(int64 offset, const char* text, int32 length, const text_run_array*)
{
    InsertAt(offset, text, length);
}

// Through the document, which tells every view that shows it (this one too: TextInserted). An append made
// while the window handles messages joins the run instead.
void BTextView::InsertAt(int64 offset, const char* text, int64 length)
{
    if (text == nullptr || length <= 0)
        return;
    offset = std::clamp<int64>(offset, 0, TextLength());
    if (offset == TextLength() && Gather(text, length))
        return;
    if (offset < TextLength())
        Settle();
    TakeRun();
    fDocument->Insert(offset, text, length);
}

// The room is had now, for the whole run with this text, so that the append is taken or refused at once,
// as an insert is. Memory is asked for only with no run gathered: a reservation that fails would take back
// the run's. The first append of a run asks the window to settle the view, which takes the run.
bool BTextView::Gather(const char* text, int64 length)
{
    if (Window() == nullptr || !kit::WindowAccess::DefersViewChanges(Window())
        || fDocument->CountObservers() != 1 || size_t(length) > kLargestRun)
        return false;
    int64 newlines = kit::TextBuffer::CountNewlines(text, length);
    int64 room = text[length - 1] == '\n' ? 0 : 1;
    if (!fRun.empty()
        && (fRun.size() + size_t(length) > kLargestRun
            || !fDocument->HasRoomToAppend(
                int64(fRun.size()) + length + room, fRunNewlines + newlines + room)))
        TakeRun();
    if (fRun.empty() && !fDocument->ReserveAppend(length + room, newlines + room))
        return false;
    try {
        if (fRun.capacity() < kLargestRun)
            fRun.reserve(kLargestRun);
        fRun.append(text, size_t(length));
    } catch (const std::bad_alloc&) {
        return false;
    }
    fRunNewlines += newlines;
    if (fRun.size() == size_t(length))
        AppendedAt(fDocument->LineCount() - 1);
    else
        DropFlatCopy();
    return true;
}

// The run's buffer is handed back emptied, keeping its memory for the next run.
void BTextView::TakeRun() const
{
    if (fRun.empty())
        return;
    std::string run;
    run.swap(fRun);
    fRunNewlines = 0;
    fTakingRun = true;
    fDocument->Insert(fDocument->Length(), run.data(), int64(run.size()));
    fTakingRun = false;
    run.clear();
    fRun.swap(run);
}

kit::TextDocument& BTextView::Doc() const
{
    TakeRun();
    return *fDocument;
}

// Text added at the end, the log's every line, may leave the rest of the change to the end of the window's
// pass; anything else settles what was put off first and is done at once.
void BTextView::TextInserted(int64 offset, int64 length, int64 line)
{
    ShiftSelection(offset, length);
    if (offset + length == TextLength()) {
        AppendedAt(line);
        return;
    }
    Settle();
    Changed(line);
}

// An edge after the insertion moves along; so does one at it, unless it ends a selection that starts
// before it (text added after a selection doesn't join it). An empty selection there thus stands after the
// new text. The anchor moves with the edge it stands on, so a selection extended later still starts where
// the person began it.
void BTextView::ShiftSelection(int64 offset, int64 inserted)
{
    bool moveStart = fSelStart >= offset;
    bool moveEnd = fSelEnd > offset || (fSelEnd == offset && moveStart);
    bool moveAnchor = fAnchor == fSelEnd ? moveEnd : fAnchor == fSelStart ? moveStart : fAnchor >= offset;
    if (moveStart)
        fSelStart += inserted;
    if (moveEnd)
        fSelEnd += inserted;
    if (moveAnchor)
        fAnchor += inserted;
}

void BTextView::Delete(int64 start, int64 end)
{
    start = std::clamp<int64>(start, 0, TextLength());
    end = std::clamp<int64>(end, start, TextLength());
    if (start == end)
        return;
    Settle();
    fDocument->Erase(start, end);
}

void BTextView::TextErased(int64 start, int64 end, int64 line)
{
    Settle();
    auto adjust = [&](int64& edge) {
        if (edge >= end)
            edge -= end - start;
        else if (edge > start)
            edge = start;
    };
    adjust(fSelStart);
    adjust(fSelEnd);
    adjust(fAnchor);
    Changed(line);
}

void BTextView::TextCleared()
{
    Settle();
    fSelStart = fSelEnd = fAnchor = 0;
    fDragGranularity = Granularity::Character;
    Changed(0);
}

void BTextView::Delete()
{
    Delete(fSelStart, fSelEnd);
}

// The new text with nothing selected, at its start.
void BTextView::SetText(const char* text)
{
    Settle();
    fDocument->Clear();
    if (text != nullptr)
        fDocument->Insert(0, text, int64(strlen(text)));
    fSelStart = fSelEnd = fAnchor = 0;
}

void BTextView::Changed(int64 firstLine)
{
    DropFlatCopy();
    ApplyChange(firstLine);
}

// While the window handles a run of lines, the scroll bars, following and invalidation are done once, for
// all of them, when it settles its views.
// A run the document takes was put off when it was gathered: its notice only adds to that.
void BTextView::AppendedAt(int64 firstLine)
{
    DropFlatCopy();
    if (!fTakingRun && (Window() == nullptr || !kit::WindowAccess::DefersViewChanges(Window()))) {
        ApplyChange(firstLine);
        return;
    }
    if (fChangePending) {
        fPendingFirstLine = std::min(fPendingFirstLine, firstLine);
        return;
    }
    fChangePending = true;
    fPendingFirstLine = firstLine;
    if (Window() != nullptr)
        kit::WindowAccess::DeferViewChanges(Window(), this);
}

void BTextView::ApplyChange(int64 firstLine)
{
    UpdateScrollBars();
    InvalidateLines(firstLine, CountLines());
    ExtentChanged();
    FollowingDecided();
}

void BTextView::DropFlatCopy()
{
    if (fFlatValid) {
        std::string().swap(fFlat);
        fFlatValid = false;
    }
}

void BTextView::Settle()
{
    TakeRun();
    if (!fChangePending)
        return;
    fChangePending = false;
    ApplyChange(fPendingFirstLine);
}

void BTextView::SettleDeferredChanges()
{
    Settle();
}

const char* BTextView::Text() const
{
    if (!fFlatValid) {
        fFlat.resize(size_t(TextLength()));
        Doc().Copy(0, TextLength(), fFlat.data());
        fFlatValid = true;
    }
    return fFlat.c_str();
}

// The run counts without being taken: whether an append was taken is read this way after each one.
int64 BTextView::TextLength() const
{
    return fDocument->Length() + int64(fRun.size());
}

int64 BTextView::CountLines() const
{
    return Doc().LineCount();
}

std::string_view BTextView::Line(int64 index) const
{
    if (index < 0 || index >= CountLines())
        return std::string_view();
    return Doc().Line(index, fScratch);
}

void BTextView::GetText(int64 offset, int64 length, char* buffer) const
{
    offset = std::clamp<int64>(offset, 0, TextLength());
    length = std::clamp<int64>(length, 0, TextLength() - offset);
    Doc().Copy(offset, length, buffer);
    buffer[length] = '\0';
}

std::shared_ptr<const kit::TextSnapshot> BTextView::Snapshot() const
{
    return Doc().Snapshot();
}

int64 BTextView::LineAt(int64 offset) const
{
    return Doc().LineAt(offset);
}

int64 BTextView::OffsetAt(int64 line) const
{
    if (line < 0)
        return 0;
    if (line >= CountLines())
        return TextLength();
    return Doc().LineStart(line);
}

int64 BTextView::OffsetAt(BPoint point) const
{
    return OffsetAtText(point.x, TextY(point.y));
}

// A pointer relative to the bounds' left-top, as the view's own input handling has it: exact at any depth.
int64 BTextView::OffsetAtVisible(BPoint pointer) const
{
    return OffsetAtText(Bounds().left + pointer.x, ScrollTop() + pointer.y);
}

int64 BTextView::OffsetAtText(float x, double y) const
{
    int64 line = std::clamp<int64>(Lines().LineAt(y), 0, CountLines() - 1);
    float column = std::round((x - fTextRect.left) / fAdvance);
    int64 length = Doc().LineLength(line);
    return Doc().LineStart(line) + std::clamp<int64>(int64(column), 0, length);
}

// A point of the platform's float coordinates, taken as a distance from the bounds' top: a caller that built
// it from Bounds() gets the line it meant, however far down.
double BTextView::TextY(float viewY) const
{
    return ScrollTop() + (double(viewY) - double(Bounds().top));
}

kit::LineGeometry BTextView::Lines() const
{
    return kit::LineGeometry { fTextRect.top, fLineHeight };
}

double BTextView::LineTop(int64 line) const
{
    return Lines().Top(line);
}

BPoint BTextView::PointAt(int64 offset, float* height) const
{
    offset = std::clamp<int64>(offset, 0, TextLength());
    int64 line = LineAt(offset);
    if (height != nullptr)
        *height = fLineHeight;
    return BPoint(fTextRect.left + float(offset - Doc().LineStart(line)) * fAdvance, float(LineTop(line)));
}

BPoint BTextView::WindowPointAt(int64 offset, float* height) const
{
    offset = std::clamp<int64>(offset, 0, TextLength());
    int64 line = LineAt(offset);
    if (height != nullptr)
        *height = fLineHeight;
    BPoint origin = VisibleOriginInWindow();
    float x = fTextRect.left + float(offset - Doc().LineStart(line)) * fAdvance - Bounds().left;
    return BPoint(origin.x + x, origin.y + float(LineTop(line) - ScrollTop()));
}

int64 BTextView::LongestLineLength() const
{
    return Doc().LongestLine();
}

// --- Selection ---

void BTextView::Select(int32 start, int32 end)
{
    Select(int64(start), int64(end));
}

// Selecting what is already selected keeps the anchor, so a shift-click still extends from where the person
// began.
void BTextView::Select(int64 start, int64 end)
{
    if (SetSelection(start, end)) {
        fAnchor = fSelStart;
        fDragGranularity = Granularity::Character;
        fCaretAtStart = false;
    }
}

void BTextView::SelectAll()
{
    Select(int64(0), TextLength());
}

void BTextView::GetSelection(int32* start, int32* end) const
{
    TakeRun(); // an insertion point at the end moves along with the run
    if (start != nullptr)
        *start = ClampToInt32(fSelStart);
    if (end != nullptr)
        *end = ClampToInt32(fSelEnd);
}

void BTextView::GetSelection(int64* start, int64* end) const
{
    TakeRun();
    if (start != nullptr)
        *start = fSelStart;
    if (end != nullptr)
        *end = fSelEnd;
}

// Only a change claims PRIMARY: selecting again what is already selected (as a program may after every
// append) must not take the selection back from another client.
bool BTextView::SetSelection(int64 start, int64 end)
{
    Settle();
    start = std::clamp<int64>(start, 0, TextLength());
    end = std::clamp<int64>(end, 0, TextLength());
    if (start > end)
        std::swap(start, end);
    if (start == fSelStart && end == fSelEnd)
        return false;
    InvalidateRange(fSelStart, fSelEnd);
    fSelStart = start;
    fSelEnd = end;
    InvalidateRange(fSelStart, fSelEnd);
    if (start < end && Window() != nullptr)
        kit::WindowAccess::ClaimPrimary(Window(), this);
    return true;
}

// The end of the selection that moves when it is extended: the one away from where it was begun.
int64 BTextView::Caret() const
{
    return fCaretAtStart ? fSelStart : fSelEnd;
}

std::string BTextView::SelectedText() const
{
    TakeRun();
    return Doc().Substring(fSelStart, fSelEnd - fSelStart);
}

kit::TextRange BTextView::SelectedRange() const
{
    TakeRun();
    return kit::TextRange { Doc().Snapshot(), fSelStart, fSelEnd };
}

void BTextView::Copy()
{
    if (fSelStart < fSelEnd && Window() != nullptr)
        kit::WindowAccess::SetClipboard(Window(), SelectedRange());
}
