#pragma once

#include "FindWindow.h"
#include "Highlighter.h"
#include "MatchMarker.h"
#include "Matcher.h"

#include <SupportDefs.h>

#include <memory>

class BMessage;
class BTextView;
class BWindow;
class TFinder;

// Searching the log window's text: the Find window, the finder that searches off the window's thread, and
// what the status line says.
//
// The window hands it the messages of searching (FindMessages.h) and tells it when a line has gone into the
// log and when a pass of messages has ended, after which the person may have moved. A match becomes the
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
// Threads: the log window's, with the window locked; made and deleted there.
class TFindCoordinator {
public:
    // `window` is the log window, which the finder posts to; `text` its log.
    TFindCoordinator(BWindow* window, BTextView* text);
    // Quits the Find window, which posts to the log window and must not outlive it.
    ~TFindCoordinator();

    TFindCoordinator(const TFindCoordinator&) = delete;
    TFindCoordinator& operator=(const TFindCoordinator&) = delete;

    // Opens the Find window, or brings it to the front. B_OK, or why it cannot open: B_ERROR when the
    // display would not make it (said on stderr already), B_NO_MEMORY when its thread cannot start. Either
    // way the next call tries again.
    status_t ShowFindWindow();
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
    // The log window closes: the Find window goes, and the search with it.
    void Close();

    // What the status line says now.
    TFindStatus Status() const;
    // Says `text` in the Find window's status line, if it is open, until the status next changes: for what
    // the person asked of it that the log window refused.
    void SayInStatus(const std::string& text);

private:
    void CloseFindWindow();
    void Find(const TFindQuery& query, int32 direction);
    int64 SearchFrom(int32 direction) const;
    void EndSearch(const TFindStatus& status);
    void FoundMatch(const BMessage* message);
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
    // Made by the first Ctrl+F, hidden when closed, quit with the log window.
    TFindWindow* fFindWindow = nullptr;
    std::unique_ptr<TFinder> fFinder;
    TFindQuery fLastQuery;
    int64 fGeneration = -1;
    TFindStatus fStatus;
    int64 fMatchStart = 0; // the match found last, while fStatus.found
    int64 fMatchEnd = 0;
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
