#pragma once

// The messages of searching the log, each built and read by the one pair of functions beside what it
// carries:
//   MSG_FIND              the Find window asks the log window for a search (TFindCommand);
//   MSG_FIND_RESULT       the finder's outcome of a search (TFindResult);
//   MSG_FIND_COUNT        the finder's count of the matches in the log (TFindCount);
//   MSG_FIND_MARKS        which lines hold them, as far as counted (TFindMarks);
//   MSG_FIND_MATCHER      the finder has a matcher of the query ready for the window (TFindMatcher);
//   MSG_FIND_TEXT_WANTED  the finder is ready for newer text; it carries nothing;
//   MSG_FIND_HIDDEN       the Find window has been closed (it hides); it carries nothing.
// and of listing the lines that match in a window of their own (MatchesWindow.h):
//   MSG_SHOW_MATCHES          the Find window asks the log window for a Matches window (TShowMatches);
//   MSG_MATCHES_TEXT_WANTED   a Matches window's feed is ready for newer text (TMatchesTextWanted);
//   MSG_MATCHES_MORE          to a Matches window: its feed has found more, or has more to say; it carries
//                             nothing, the lines wait in the feed (MatchFeed.h);
//   MSG_MATCHES_CLOSE         a Matches window asks the log window to close it (TMatchesClose);
//   MSG_SHOW_LOG_LINE         a Matches window asks the log window to show one of its lines (TLogLine).

#include "LineBuckets.h"
#include "Matcher.h"

#include <Message.h>
#include <SupportDefs.h>

#include <string>

enum : uint32 {
    MSG_FIND = FourCC("find"),
    MSG_FIND_RESULT = FourCC("fres"),
    MSG_FIND_COUNT = FourCC("fcnt"),
    MSG_FIND_MARKS = FourCC("fmrk"),
    MSG_FIND_MATCHER = FourCC("fmat"),
    MSG_FIND_TEXT_WANTED = FourCC("fwnt"),
    MSG_FIND_HIDDEN = FourCC("fhdn"),
    MSG_SHOW_MATCHES = FourCC("msho"),
    MSG_MATCHES_TEXT_WANTED = FourCC("mwnt"),
    MSG_MATCHES_MORE = FourCC("mmor"),
    MSG_MATCHES_CLOSE = FourCC("mclo"),
    MSG_SHOW_LOG_LINE = FourCC("mlin"),
};

// What the person asks for: the query, and which way.
struct TFindCommand {
    TFindQuery query;
    int32 direction = 1; // 1 next, -1 previous, 0 the text or an option changed (on from the current match)

    BMessage ToMessage() const;
    static TFindCommand FromMessage(const BMessage& message);
};

// The outcome of one search.
struct TFindResult {
    int64 generation = -1; // the Find call's
    bool found = false;
    int64 start = 0; // the match, when found
    int64 end = 0;
    bool wrapped = false; // found only past an end of the log
    std::string error; // an invalid expression: why
    bool outOfMemory = false; // the search could not have the memory it needed

    BMessage ToMessage() const;
    static TFindResult FromMessage(const BMessage& message);
};

// How many matches the log holds for the latest search.
struct TFindCount {
    int64 generation = -1; // the latest search's
    int64 total = 0;
    int64 index = 0; // the found match's place among them from 1; 0 while not known or when nothing was found
    bool complete = false; // false while the log is still being counted: `total` is what was counted so far
    bool outOfMemory = false; // counting could not have the memory it needed, and stopped

    BMessage ToMessage() const;
    static TFindCount FromMessage(const BMessage& message);
};

// Which lines of the log hold a match of the latest query, as far as the log has been counted.
struct TFindMarks {
    int64 generation = -1; // the search that began the count of its query
    TLineBuckets lines;

    BMessage ToMessage() const;
    static TFindMarks FromMessage(const BMessage& message);
};

// A matcher of a search's query, compiled for the window's own use (TFinder::TakeMatcher).
struct TFindMatcher {
    int64 generation = -1; // the search's

    BMessage ToMessage() const;
    static TFindMatcher FromMessage(const BMessage& message);
};

// The query a Matches window lists the lines of, fixed when it opens.
struct TShowMatches {
    TFindQuery query;

    BMessage ToMessage() const;
    static TShowMatches FromMessage(const BMessage& message);
};

// How much of the log a feed has been handed: newer text than that is what it wants.
struct TMatchesTextWanted {
    int64 length = 0;

    BMessage ToMessage() const;
    static TMatchesTextWanted FromMessage(const BMessage& message);
};

// Which Matches window is to close: the number the log window gave it.
struct TMatchesClose {
    int64 window = -1;

    BMessage ToMessage() const;
    static TMatchesClose FromMessage(const BMessage& message);
};

// A line of the log, [start, end) without its "\n", in the log's offsets.
struct TLogLine {
    int64 start = 0;
    int64 end = 0;

    BMessage ToMessage() const;
    static TLogLine FromMessage(const BMessage& message);
};
