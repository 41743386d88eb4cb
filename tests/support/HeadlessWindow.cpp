/*
 * Stands in for a display by keeping all window state in memory under one lock. The window's calls
 * change that state, and tests read copies of it or sleep on the condition variable until a paint
 * ends or the shown state changes. A paint runs from BeginPaint through the recorder's drawing
 * calls to EndPaint, which publishes the finished list. The lock is not recursive, so calls to the
 * host are made after it is released.
 */
#include "HeadlessWindow.h"

#include "HeadlessDisplay.h"
#include "WindowAccess.h"

#include <Window.h>

#include <chrono>

namespace kit {

std::unique_ptr<WindowBackend> CreateWindowBackend(
    WindowHost* host, const WindowSpec& setup, std::string* error)
{
    // A refusal is decided before anything is built: the caller gets null, and the reason too if
    // it passed somewhere to put it.
    std::string failure = headless::WindowFailure();
    if (!failure.empty()) {
        if (error != nullptr)
            *error = failure;
        return nullptr;
    }
    return std::make_unique<test::HeadlessWindow>(host, setup);
}

} // namespace kit

namespace kit::test {

namespace {

std::chrono::microseconds Micros(bigtime_t timeout)
{
    return std::chrono::microseconds(timeout);
}

} // namespace

HeadlessWindow::HeadlessWindow(WindowHost* host, const WindowSpec& setup)
    : fHost(host)
    , fSpec(setup)
{
}

HeadlessWindow* HeadlessWindow::Of(const BWindow* window)
{
    // The cast yields null when the window has a backend of another type, so callers can test the
    // result.
    return window != nullptr ? dynamic_cast<HeadlessWindow*>(kit::WindowAccess::Backend(window)) : nullptr;
}

WindowSpec HeadlessWindow::Setup() const
{
    std::lock_guard guard(fLock);
    // This is the current state, not just what the constructor got: SetTitle, MoveTo and ResizeTo
    // write to the same spec.
    return fSpec;
}

std::string HeadlessWindow::Title() const
{
    std::lock_guard guard(fLock);
    return fSpec.title;
}

bool HeadlessWindow::IsShown() const
{
    std::lock_guard guard(fLock);
    return fShown;
}

int32 HeadlessWindow::PaintCount() const
{
    std::lock_guard guard(fLock);
    return int32(fPainted.size());
}

std::vector<BRect> HeadlessWindow::PaintedAreas() const
{
    std::lock_guard guard(fLock);
    return fPainted;
}

std::vector<DrawOperation> HeadlessWindow::LastPaint() const
{
    std::lock_guard guard(fLock);
    return fLastPaint;
}

std::string HeadlessWindow::ClipboardText() const
{
    // Takes no lock here, because Clipboard() takes it; the text is built from the returned copy.
    return Clipboard().ToString();
}

TextRange HeadlessWindow::Clipboard() const
{
    std::lock_guard guard(fLock);
    return fClipboard;
}

int32 HeadlessWindow::PointerReleases() const
{
    std::lock_guard guard(fLock);
    return fPointerReleases;
}

void HeadlessWindow::SetPointer(BPoint where)
{
    std::lock_guard guard(fLock);
    fHasPointer = true;
    fPointer = where;
}

bool HeadlessWindow::GetPointer(BPoint* where, uint32* buttons) const
{
    // Both outputs are written even when the result is false, and no button is ever reported as
    // held.
    std::lock_guard guard(fLock);
    *where = fPointer;
    *buttons = 0;
    return fHasPointer;
}

void HeadlessWindow::ReleasePointer()
{
    std::lock_guard guard(fLock);
    fPointerReleases++;
}

bool HeadlessWindow::OwnsPrimary() const
{
    std::lock_guard guard(fLock);
    return fOwnsPrimary;
}

bool HeadlessWindow::WaitForPaintCount(int32 count, bigtime_t timeout) const
{
    std::unique_lock guard(fLock);
    // The count is a total since construction, so a paint that ended before the call counts too.
    // To wait for a new one, pass an earlier PaintCount() plus one.
    return fChanged.wait_for(guard, Micros(timeout), [&] { return int32(fPainted.size()) >= count; });
}

bool HeadlessWindow::WaitForShown(bool shown, bigtime_t timeout) const
{
    std::unique_lock guard(fLock);
    // Looks at the present state only: a show quickly followed by a hide can pass unseen.
    return fChanged.wait_for(guard, Micros(timeout), [&] { return fShown == shown; });
}

std::string HeadlessWindow::PastePrimary()
{
    {
        // The inner scope drops the lock before the host is asked for its text, so a host that
        // calls back into this backend does not deadlock.
        std::lock_guard guard(fLock);
        if (!fOwnsPrimary)
            return std::string();
    }
    return fHost->PrimaryText().ToString();
}

void HeadlessWindow::LoseSelection(Selection which)
{
    {
        // Ownership or content is dropped first and the lock released, so the host already finds
        // the selection gone when it is told.
        std::lock_guard guard(fLock);
        if (which == Selection::Primary)
            fOwnsPrimary = false;
        else
            fClipboard = TextRange();
    }
    fHost->SelectionLost(which);
}

void HeadlessWindow::SetTitle(const char* title)
{
    std::lock_guard guard(fLock);
    fSpec.title = title ? title : "";
}

void HeadlessWindow::Show()
{
    std::lock_guard guard(fLock);
    fShown = true;
    fChanged.notify_all();
}

void HeadlessWindow::Hide()
{
    std::lock_guard guard(fLock);
    fShown = false;
    fChanged.notify_all();
}

void HeadlessWindow::MoveTo(BPoint leftTop)
{
    std::lock_guard guard(fLock);
    fSpec.frame.OffsetTo(leftTop);
}

void HeadlessWindow::ResizeTo(float width, float height)
{
    std::lock_guard guard(fLock);
    // Edges are offsets from the left top corner, which stays put: left 10 and width 100 give
    // right 110.
    fSpec.frame.right = fSpec.frame.left + width;
    fSpec.frame.bottom = fSpec.frame.top + height;
}

FontMetrics HeadlessWindow::Font(float size) const
{
    FontMetrics metrics;
    // At twice the default size the ratio is 2, which doubles ascent, descent and advance.
    float ratio = size / kDefaultFontSize;
    metrics.ascent *= ratio;
    metrics.descent *= ratio;
    metrics.advance *= ratio;
    return metrics;
}

DrawTarget* HeadlessWindow::BeginPaint()
{
    std::lock_guard guard(fLock);
    // Drops what an unfinished paint left behind. The returned recorder belongs to this object and
    // must not be deleted.
    fPainting.clear();
    return &fRecorder;
}

void HeadlessWindow::EndPaint(BRect area)
{
    std::lock_guard guard(fLock);
    // The list, the area and the wake-up share one locked step, so a waiter that sees the new
    // count also finds that paint's operations in LastPaint().
    fLastPaint.swap(fPainting);
    fPainting.clear();
    fPainted.push_back(area);
    fChanged.notify_all();
}

void HeadlessWindow::SetClipboard(TextRange text)
{
    std::lock_guard guard(fLock);
    fClipboard = std::move(text);
}

void HeadlessWindow::ClaimPrimary()
{
    std::lock_guard guard(fLock);
    fOwnsPrimary = true;
}

bool HeadlessWindow::ClaimLaunch(const std::string& signature)
{
    return headless::LaunchIsFree(signature);
}

void HeadlessWindow::Recorder::Record(DrawOperation operation)
{
    // Locks for each operation, not for the whole paint, so tests can read while one is in
    // progress; they still see the previous finished list.
    std::lock_guard guard(fOwner->fLock);
    fOwner->fPainting.push_back(std::move(operation));
}

void HeadlessWindow::Recorder::SetClip(BRect clip)
{
    Record(DrawOperation { DrawOperation::Clip, clip, {}, {}, {} });
}

void HeadlessWindow::Recorder::FillRect(BRect rect, rgb_color color)
{
    Record(DrawOperation { DrawOperation::Fill, rect, {}, color, {} });
}

void HeadlessWindow::Recorder::StrokeLine(BPoint start, BPoint end, rgb_color color)
{
    Record(DrawOperation { DrawOperation::Line, {}, { start, end, {} }, color, {} });
}

void HeadlessWindow::Recorder::FillTriangle(BPoint a, BPoint b, BPoint c, rgb_color color)
{
    Record(DrawOperation { DrawOperation::Triangle, {}, { a, b, c }, color, {} });
}

void HeadlessWindow::Recorder::DrawString(const char* text, int32 length, BPoint where, rgb_color color)
{
    // A negative length becomes 0 before the cast, which would otherwise turn -1 into a huge size.
    // The font size is stored with the text because a later SetFontSize changes it for following
    // strings only.
    Record(DrawOperation { DrawOperation::Text, {}, { where, {}, {} }, color,
        std::string(text, size_t(length > 0 ? length : 0)), fFontSize });
}

} // namespace kit::test
