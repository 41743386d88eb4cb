#pragma once

#include <Window.h>

#include <memory>
#include <string>

class BMenuItem;
class BPopUpMenu;
class TFindCoordinator;
class TSyslogView;

// A window that shows a text to read, the way the log is read: the log window, and each Matches window. It
// holds the text with its two bars (View.h) and does what reading it takes beyond the text view's own keys,
// selection and following (TextView.h), alike in both windows.
//
// A right click in the text, Shift+F10 or the menu key opens its context menu: Copy (with a selection),
// Select All, what the window adds, "Follow newest line", which shows whether the text follows its end
// and switches it, and "About Kelvane" (AboutWindow.h). From the keyboard it opens below the selection when
// that is in view, else at the pointer over the text.
//
// Ctrl+plus, Ctrl+minus and Ctrl+0 (and Ctrl with the wheel) make the text larger, smaller and the default
// size; the text keeps its place (TextView.h).
//
// It finds in its own text (FindCoordinator.h): Ctrl+F opens its Find window (or brings it to the front), F3
// or Ctrl+G finds the next match of the last search and Shift+F3 or Ctrl+Shift+G the previous one, also
// while the Find window is closed; with no search yet they open the Find window. Each window's Find is its
// own: it searches and counts that window's lines only. A Find window that cannot open is reported
// (ReportCannotOpen), and the window goes on without it.
//
// Threads: the window's own: DispatchMessage and MessageReceived.
class TReadingWindow : public BWindow {
public:
    // `textFrame` is where the text and its bars go, in the window's coordinates; `menuName` names the
    // context menu's window (and its thread).
    TReadingWindow(BRect frame, const char* title, BRect textFrame, const char* menuName);
    ~TReadingWindow() override;

    void DispatchMessage(BMessage* message) override;
    void MessageReceived(BMessage* message) override;

    // The only text of the window, owned by the view hierarchy.
    TSyslogView* fView = nullptr;
    // Finding in it.
    std::unique_ptr<TFindCoordinator> fFind;

protected:
    // The Find window's status follows where the person has gone.
    void PassEnded() override;
    // The find highlights are matched ahead while the window has nothing else to do.
    bigtime_t QueueDrained() override;
    // Whether a point (in the window's coordinates) is over the text, short of its bars.
    bool InText(BPoint inWindow) const;
    // Items of the window's own, added after Select All; their messages come to the window.
    virtual void AddMenuItems(BPopUpMenu* menu);
    // "Find…", which opens the Find window as Ctrl+F does, for AddMenuItems.
    static BMenuItem* FindItem();
    // What the person asked for cannot be had (a menu that does not open): said on stderr. A window says it
    // where the person looks too.
    virtual void ReportCannotOpen(const char* what, status_t why);
    // The line ReportCannotOpen says.
    static std::string CannotOpenReport(const char* what, status_t why);

private:
    bool IsContextClick(BMessage* message, BPoint* where) const;
    bool IsZoomWheel(BMessage* message) const;
    void ZoomBy(int32 steps);
    BPoint KeyboardMenuPlace() const;
    void ShowContextMenu(BPoint where);
    void ShowFindWindow();

    std::string fMenuName;
};
