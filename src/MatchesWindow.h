#pragma once

#include "Highlighter.h"
#include "MatchFeed.h"
#include "Matcher.h"
#include "ReadingWindow.h"

#include <memory>
#include <string>
#include <vector>

class BStringView;

namespace kit {
class LineMap;
class TextSnapshot;
}

// What a Matches window's status line says.
struct TMatchesStatus {
    int64 lines = 0; // listed so far
    bool reading = true; // the lines of the log as it was when the window opened are still being searched
    bool outOfMemory = false; // lines that match could not be listed for lack of memory, and wait

    std::string Text() const;
};

// A Matches window: every line of the log that matches one query, in order, live, as `tail -f | grep` in a
// terminal of its own would show them. The query is fixed when the window opens; its title says it.
//
// It is read as the log is (ReadingWindow.h: the keys, selection, copy, context menu and zoom, following
// while its end is in view), and highlights the query's matches in its lines. Its text is a line map over
// the log's one text (LineMap.h): about six bytes a line listed and nothing for the others, and copying
// from it gives the lines as the log holds them, each followed by "\n". The lines are found by a feed of
// its own, off every window's thread (MatchFeed.h); the status line at its bottom says how many it holds,
// and whether it is still reading the older log.
//
// A double click on a line, Return on a selected one, or "Show in Log" from the context menu shows the line
// in the log window (MSG_SHOW_LOG_LINE). Ctrl+F (or "Find…" in the context menu) opens a Find window of
// its own, which searches and counts the window's lines, F3 and Shift+F3 going on from there; the log's
// Find stays the log's. Escape, Ctrl+W and the window manager's close button ask the log window to close it
// (MSG_MATCHES_CLOSE): only the log window ends it, and it ends them all when it closes itself.
//
// Threads: built on the log window's thread; from then on its own. It never locks the log window, only
// posts to it, so the log window may lock it.
class TMatchesWindow : public TReadingWindow {
public:
    // `log` is the log window (any looper in tests); `id` the number it knows this window by; `text` the log
    // as it is now.
    TMatchesWindow(BLooper* log, int64 id, const TFindQuery& query,
        std::shared_ptr<const kit::TextSnapshot> text, BRect frame);
    ~TMatchesWindow() override;

    // B_OK, or B_NO_MEMORY when the window's list or its feed (or the feed's thread) cannot be had: the
    // caller quits the window then.
    status_t FeedStatus() const;
    // The feed, for the log window to hand it newer text.
    const std::shared_ptr<TMatchFeed>& Feed() const { return fFeed; }
    const TFindQuery& Query() const { return fQuery; }
    // What the status line says.
    TMatchesStatus Status() const;

    void DispatchMessage(BMessage* message) override;
    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;

    // Owned by the view hierarchy.
    BStringView* fStatusLine = nullptr;

protected:
    // The highlights are matched ahead while the window has nothing else to do.
    bigtime_t QueueDrained() override;
    void AddMenuItems(BPopUpMenu* menu) override;
    void ReportCannotOpen(const char* what, status_t why) override;

private:
    void LayOutStatusLine();
    void StartHighlights();
    bool IsDoubleClick(BMessage* message) const;
    void TakeMatches();
    bool ListHeldLines();
    void OlderLogListed();
    void ShowSelectedLine();
    void ShowStatus();

    BLooper* fLog;
    int64 fId;
    TFindQuery fQuery;
    // Made on the window's thread: compiling an expression may take a third of a second, which the log
    // window's thread, where this window is built, must not wait.
    std::unique_ptr<THighlighter> fHighlighter;
    std::shared_ptr<kit::LineMap> fLines;
    std::shared_ptr<TMatchFeed> fFeed;
    // Taken from the feed and not listed yet: a pass lists only so many, and memory may be short.
    TMatchFeed::Lines fHeld;
    size_t fHeldAt = 0;
    TMatchesStatus fStatus;
    bool fOlderListed = false;
};
