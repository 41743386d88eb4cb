#pragma once

#include "Matcher.h"

#include <Window.h>

#include <string>
#include <vector>

class BButton;
class BCheckBox;
class BStringView;
class BTextControl;

enum : uint32 {
    // To the find window: "status" string, the status line.
    MSG_FIND_STATUS = FourCC("fsta"),
    // To the find window: take the keyboard and select the text, as Ctrl+F does.
    MSG_FIND_FOCUS = FourCC("ffco"),
};

// What the status line says about the latest search, from what the finder reported.
struct TFindStatus {
    bool searched = false;
    std::string error; // an invalid expression: why
    bool outOfMemory = false; // the search could not have the memory (or the threads) it needed
    bool found = false;
    bool onScreen = true; // the match found is still the selection, and in view
    bool wrapped = false;
    bool forward = true;
    int64 total = 0;
    int64 index = 0; // the match's place among all, from 1; 0 while not known
    bool complete = false; // every line so far counted

    std::string Text() const;
};

// The Find window: a field for the text, "Match case" and "Regular expression", "Show matching lines",
// Previous and Next, and a status line. It floats above the log window that opens it and sends it what the
// person asks for (MSG_FIND, FindMessages.h); the log window does the searching and answers with the status.
//
// Return is Next and Shift+Return Previous; Alt+Return, like "Show matching lines", asks the log window for
// a Matches window of the query (MSG_SHOW_MATCHES), unless the query is empty or invalid: then nothing
// opens, and for an invalid one the status line says why. A Matches window's own Find window has no
// "Show matching lines".
//
// The status line is never cut: a status wider than the window widens it, as far as the screen allows, and
// what is wider still wraps onto more lines. The window keeps the size it grew to while it is shown, so that
// its buttons stay put while the person types; it starts at its own size again the next time it is shown.
// Escape and the window manager's close button hide the window, which keeps what was typed for the next time
// it is shown, and tell the log window (MSG_FIND_HIDDEN). The log window quits it when it closes itself.
//
// Threads: built on the log window's thread; from then on its own. It never locks the log window, only
// posts to it, so the log window may lock it.
class TFindWindow : public BWindow {
public:
    // `owner` is the window searched in, `ownerFrame` its frame now; `listsMatches` whether it offers "Show
    // matching lines"; `others` the frames of the other windows open (the Matches windows), which it opens
    // clear of where it can.
    TFindWindow(BWindow* owner, BRect ownerFrame, const char* title = "Find", bool listsMatches = true,
        const std::vector<BRect>& others = {});
    ~TFindWindow() override;

    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;

    // The query as the controls show it.
    TFindQuery Query() const;
    // About to be shown again: it stays where it was, unless it is still where it was put and one of
    // `others` has come to lie over it since; then it is placed afresh. A place the person moved it to is
    // kept whatever came there.
    void PlaceAgain(BRect ownerFrame, const std::vector<BRect>& others);

    // The status line (tests read it).
    BStringView* StatusView() const { return fStatus; }

private:
    void Layout();
    void Place(BRect ownerFrame, const std::vector<BRect>& others);
    void ShowStatus(const char* text);
    float WidestContent() const;
    void KeepOnScreen();
    void HideWindow();
    void SendFind(int32 direction);
    void ShowMatches();

    BWindow* fOwner;
    BPoint fPlacedAt; // where Place put it
    BTextControl* fText = nullptr;
    BCheckBox* fMatchCase = nullptr;
    BCheckBox* fRegex = nullptr;
    BButton* fMatches = nullptr;
    BButton* fPrevious = nullptr;
    BButton* fNext = nullptr;
    BStringView* fStatus = nullptr;
    std::string fStatusText; // as it came, before it was wrapped
    // The width of the controls' column, at least their own (fBaseWidth), and the status line's lines: grown
    // for a status that needed them, until the window is hidden.
    float fBaseWidth = 0;
    float fContentWidth = 0;
    int32 fStatusLines = 1;
};
