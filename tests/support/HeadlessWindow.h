#pragma once

// The window backend of tests: nothing is shown. It records what the window asked for (title, shown,
// icon, selections) and paints into a list of drawing operations that tests can read back.
//
// Threads: the window's thread paints and calls it; tests read it from their own thread. Every accessor
// takes the backend's lock, and the Wait* calls wait for the window's thread with a bounded time-out.

#include <WindowBackend.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

class BWindow;

namespace kit::test {

struct DrawOperation {
    enum Kind { Clip, Fill, Line, Triangle, Text };
    Kind kind;
    BRect rect; // Clip, Fill
    BPoint points[3]; // Line (two), Triangle (three), Text (one: the baseline's start)
    rgb_color color;
    std::string text;
    float fontSize = kDefaultFontSize; // Text
};

class HeadlessWindow : public WindowBackend {
public:
    HeadlessWindow(WindowHost* host, const WindowSpec& setup);

    // The headless backend of a window made while this backend is linked.
    static HeadlessWindow* Of(const BWindow* window);

    WindowSpec Setup() const;
    std::string Title() const;
    bool IsShown() const;
    int32 PaintCount() const;
    // The areas of every paint so far, oldest first.
    std::vector<BRect> PaintedAreas() const;
    // The drawing operations of the latest paint.
    std::vector<DrawOperation> LastPaint() const;
    std::string ClipboardText() const;
    // What CLIPBOARD holds, as the backend was given it.
    TextRange Clipboard() const;
    // How many times the window was asked to let go of the pointer (for a pop-up opened from it).
    int32 PointerReleases() const;
    bool OwnsPrimary() const;
    bool WaitForPaintCount(int32 count, bigtime_t timeout) const;
    bool WaitForShown(bool shown, bigtime_t timeout) const;

    // What another client pasting PRIMARY would get, and another client taking a selection away. Call them
    // on the window's thread or with the window locked, as the display would.
    std::string PastePrimary();
    void LoseSelection(Selection which);

    void SetTitle(const char* title) override;
    void Show() override;
    void Hide() override;
    void Activate() override { }
    void MoveTo(BPoint leftTop) override;
    void ResizeTo(float width, float height) override;

    int ConnectionFd() const override { return -1; }
    void ProcessEvents() override { }
    void Flush() override { }

    DrawTarget* BeginPaint() override;
    void EndPaint(BRect area) override;
    // The default metrics at the default size, in proportion at others.
    FontMetrics Font(float size) const override;

    void SetClipboard(TextRange text) override;
    void ClaimPrimary() override;
    bool ClaimLaunch(const std::string& signature) override;
    void ReleasePointer() override;
    // Where GetPointer says the pointer is; nowhere (false) until set.
    void SetPointer(BPoint where);
    bool GetPointer(BPoint* where, uint32* buttons) const override;

private:
    class Recorder : public DrawTarget {
    public:
        explicit Recorder(HeadlessWindow* owner)
            : fOwner(owner)
        {
        }
        void SetClip(BRect clip) override;
        void SetFontSize(float size) override { fFontSize = size; }
        void FillRect(BRect rect, rgb_color color) override;
        void StrokeLine(BPoint start, BPoint end, rgb_color color) override;
        void FillTriangle(BPoint a, BPoint b, BPoint c, rgb_color color) override;
        void DrawString(const char* text, int32 length, BPoint where, rgb_color color) override;

    private:
        void Record(DrawOperation operation);
        HeadlessWindow* fOwner;
        float fFontSize = kDefaultFontSize;
    };

    mutable std::mutex fLock;
    mutable std::condition_variable fChanged;
    WindowHost* fHost;
    WindowSpec fSpec;
    bool fShown = false;
    bool fOwnsPrimary = false;
    int32 fPointerReleases = 0;
    bool fHasPointer = false;
    BPoint fPointer;
    TextRange fClipboard;
    std::vector<BRect> fPainted;
    std::vector<DrawOperation> fPainting; // the paint in progress
    std::vector<DrawOperation> fLastPaint;
    Recorder fRecorder { this };
};

} // namespace kit::test
