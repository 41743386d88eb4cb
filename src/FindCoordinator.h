#pragma once

#include "FindWindow.h"
#include "Highlighter.h"
#include "MatchMarker.h"
#include "Matcher.h"

#include <SupportDefs.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class BMessage;
class BTextView;
class BWindow;
class TFinder;

namespace kit {
class TextDecorator;
}

// Searching a reading window's text (the log's, or a Matches window's own lines): the Find window, the
// finder that searches off the window's thread, and what the status line says.
//
// The window hands it the messages of searching (FindMessages.h) and tells it when a line has gone into its
// text and when a pass of messages has ended, after which the person may have moved. A search starts where
// the person is: at the selection while it lies in view (the current match is one), else at the top of the
// view (Previous: its bottom); typing searches from where the typing began. A match becomes the
// selection and is scrolled into view, and the log holds there. The status line describes what is on
// screen: the match's place among all while it is selected and in view, only the count once the person has
// moved off it.
//
// With no search standing, the finder goes with its threads (the next search starts them again): otherwise
// it would go on counting the last query in every line that arrives, for a status nobody is shown. Letting
// it go never waits for it.
//
// While the Find window is shown with a valid query, every match in view is highlighted (Highlighter.h)
// and the log's vertical scroll bar marks where in the log the matches are (MatchMarker.h). Both follow the
// query as it is typed, once the finder has a matcher of it ready (MSG_FIND_MATCHER, which comes before the
// first count of its search), and the marks as the finder counts (MSG_FIND_MARKS); an invalid query or an
// empty field takes them away, and so does closing the Find window, until it is shown again.
//
// Threads: the window's, with the window locked; made and deleted there.
class TFindCoordinator {
public:
    // `window` is the window searched in, which the finder posts to; `text` its text.
    TFindCoordinator(BWindow* window, BTextView* text);
    // Quits the Find window, which posts to the window and must not outlive it.
    ~TFindCoordinator();

    TFindCoordinator(const TFindCoordinator&) = delete;
    TFindCoordinator& operator=(const TFindCoordinator&) = delete;

    // What the Find window is called, and whether it offers "Show matching lines" (TFindWindow); set before
    // it first opens.
    void SetFindWindowKind(const std::string& title, bool listsMatches);
    // What the text shows while the Find window's highlights do not (null: nothing): the window's own.
    void SetRestingDecorator(kit::TextDecorator* decorator);

    // Opens the Find window, or brings it to the front. B_OK, or why it cannot open: B_ERROR when the
    // display would not make it (said on stderr already), B_NO_MEMORY when its thread cannot start. Either
    // way the next call tries again.
    status_t ShowFindWindow();
    // The frames of the log window's other windows, which the Find window opens clear of.
    void SetOtherWindows(std::function<std::vector<BRect>()> frames) { fOtherWindows = std::move(frames); }
    // The Find window's frame while it is shown; invalid while it is not.
    BRect ShownFindFrame() const;
    // Next (1) or previous (-1) with the last search; false when there has been none.
    bool FindAgain(int32 direction);
    // MSG_FIND, MSG_FIND_RESULT, MSG_FIND_COUNT, MSG_FIND_MARKS, MSG_FIND_MATCHER, MSG_FIND_TEXT_WANTED and
    // MSG_FIND_HIDDEN; false for any other message.
    bool MessageReceived(BMessage* message);
    void LineAdded();
    void PassEnded();
    // While the window has nothing else to do: one turn of matching the highlights ahead
    // (THighlighter::MatchAhead), and whether there is more.
    bool MatchAhead();
    // The window closes: the Find window goes, and the search with it.
    void Close();

    // What the status line says now.
    TFindStatus Status() const;
    // The Find window once opened, shown or hidden; null before.
    TFindWindow* FindWindow() const { return fFindWindow; }
    // Says `text` in the Find window's status line, if it is open, until the status next changes: for what
    // the person asked of it that the log window refused.
    void SayInStatus(const std::string& text);

private:
    void CloseFindWindow();
    void Find(const TFindQuery& query, int32 direction);
    int64 SearchFrom(int32 direction) const;
    int64 TypingFrom();
    bool TypingGoesOn() const;
    bool InView(int64 start, int64 end) const;
    int64 TopLine() const;
    void RememberWhatWasLeft();
    void EndSearch(const TFindStatus& status);
    void FoundMatch(const BMessage* message);
    void LetGoOfMatch();
    void ScrollToMatch(int64 start, int64 end);
    BRect FindWindowCovers() const;
    void CountedMatches(const BMessage* message);
    void HandOverText();
    bool MatchIsOnScreen() const;
    void ShowStatus();
    void MatcherReady(const BMessage* message);
    void MarksCame(const BMessage* message);
    void ForgetMatches();
    void ShowMatches();

    BWindow* fWindow;
    BTextView* fText;
    std::string fFindTitle = "Find";
    bool fListsMatches = true;
    kit::TextDecorator* fResting = nullptr;
    // Made by the first Ctrl+F, hidden when closed, quit with the log window.
    TFindWindow* fFindWindow = nullptr;
    std::function<std::vector<BRect>()> fOtherWindows;
    std::unique_ptr<TFinder> fFinder;
    TFindQuery fLastQuery;
    int64 fGeneration = -1;
    int64 fAnswered = -1; // the latest search whose outcome has come
    TFindStatus fStatus;
    int64 fMatchStart = 0; // the match found last, while fStatus.found
    int64 fMatchEnd = 0;
    // Where the typing under way searches from (-1: none), and the selection and top line its latest
    // outcome left.
    int64 fTypingFrom = -1;
    int64 fLeftStart = 0;
    int64 fLeftEnd = 0;
    int64 fLeftTop = 0;
    bool fShownOnScreen = false; // whether the status line last shown took the match to be on screen
    // The finder has asked for newer text and has not had it: the next line goes to it at once.
    bool fTextWanted = false;
    int64 fHandedLength = 0; // the length of the text the finder has
    // The matches at a glance: the latest valid query's highlighter and marks, shown while fFindShown.
    std::unique_ptr<THighlighter> fHighlighter;
    TMatchMarker fMarker;
    int64 fMarksGeneration = -1; // the search whose count the marks come from
    bool fFindShown = false;
};
