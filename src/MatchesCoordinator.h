#pragma once

#include "Matcher.h"

#include <Rect.h>
#include <SupportDefs.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class BMessage;
class BTextView;
class BWindow;
class TMatchFeed;
class TMatchesWindow;

// The log window's Matches windows (MatchesWindow.h): opening one for a query, handing their feeds the log
// as it grows, showing in the log a line one of them lists, and closing them.
//
// The feeds ask for newer text when they are ready for it (MSG_MATCHES_TEXT_WANTED, or WantsText for the
// lines of a run the log window takes before that message); the next line added to the log then goes to
// every feed in one snapshot, taken once however many windows there are. The lines of a pass go to them as
// it ends too, a quarter of a frame at least after the last snapshot: a log window that sleeps until its
// next frame would not wake for the feeds' message. A feed that asks with older text than it was handed
// since has newer text on its way and is not answered: so the log takes a snapshot a few times a frame at
// most (MatchFeed.h). Lines the interval kept back at a pass's end go when it is up, the log window woken for
// them if it sleeps: a burst's last lines are listed at once, not after the log's next frame.
//
// The Matches windows share the room beside the log window (FindPlacement.h): each new one is tiled with
// those still where they were put, which move and shrink to make room, and grow again into the room one
// leaves when it closes; one the person has moved or resized
// stays where they put it, and the others keep clear of it, and of the Find window while it shows.
//
// A line shown from a Matches window is selected whole in the log (the selection and PRIMARY) and brought
// to the middle of the view, and the log holds there; the log window comes to the front.
//
// Threads: the log window's, with the window locked; made and deleted there.
class TMatchesCoordinator {
public:
    // `window` is the log window, `text` its log.
    TMatchesCoordinator(BWindow* window, BTextView* text);
    // Closes every Matches window: they post to the log window and must not outlive it.
    ~TMatchesCoordinator();

    TMatchesCoordinator(const TMatchesCoordinator&) = delete;
    TMatchesCoordinator& operator=(const TMatchesCoordinator&) = delete;

    // No more Matches windows than this are open at once: each has a thread, a connection to the display
    // and its expression's memory, and a program that opens them without end (synthetic keys sent to the
    // Find window) would take the desktop's memory.
    static constexpr int32 kMostWindows = 32;

    // Opens a Matches window for `query`. B_OK, or why it cannot open: B_ERROR when the display would not
    // make it (said on stderr already), B_NO_MEMORY when its memory or its threads cannot be had, B_BUSY
    // when kMostWindows are open (said on stderr the first time, until one closes; TooManyReport says it
    // for the person).
    status_t Open(const TFindQuery& query);
    static std::string TooManyReport();
    // MSG_MATCHES_TEXT_WANTED, MSG_MATCHES_CLOSE and MSG_SHOW_LOG_LINE; false for any other message.
    bool MessageReceived(BMessage* message);
    void LineAdded();
    // The log window has handled what was waiting, and may sleep until its next frame.
    void PassEnded();
    // The log window is about to sleep: how long it may, so that text taken since the last hand-over, which
    // the interval kept back, still goes to the feeds as soon as the interval is up (B_INFINITE_TIMEOUT:
    // nothing is kept back).
    bigtime_t QueueDrained();
    // The log window closes: every Matches window goes.
    void Close();

    int32 CountWindows() const { return int32(fEntries.size()); }
    // The frames of the Matches windows, in the order they opened.
    std::vector<BRect> Frames() const;
    // The Find window's frame while it shows (invalid while it does not), which the windows keep clear of.
    void SetFindFrame(std::function<BRect()> frame) { fFindFrame = std::move(frame); }
    TMatchesWindow* WindowAt(int32 index) const;

private:
    struct Entry {
        int64 id;
        TMatchesWindow* window;
        std::shared_ptr<TMatchFeed> feed;
        BRect placed; // the frame it was last given here
    };
    // Where the windows go with a new one: the new one's frame, and the new frames of those that move.
    struct Arrangement {
        BRect frame;
        std::vector<std::pair<size_t, BRect>> moves;
    };

    Arrangement Arrange(bool opening) const;
    void Rearrange(const Arrangement& arrangement);
    void TextWanted(int64 length);
    void HandOverText();
    void CloseWindow(int64 id, bool rearrange = true);
    void ShowLine(int64 start, int64 end);

    BWindow* fWindow;
    BTextView* fText;
    std::function<BRect()> fFindFrame;
    std::vector<Entry> fEntries;
    int64 fNextId = 1;
    bool fSaidTooMany = false; // since the last window closed
    // A feed has asked for newer text and has not had it: the next line goes to the feeds at once.
    bool fTextWanted = false;
    int64 fHandedLength = 0; // the length of the text the feeds were last handed
    bigtime_t fHandedAt = 0; // and when
};
