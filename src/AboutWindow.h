#pragma once

#include <Window.h>

#include <mutex>

class BButton;

// "About Kelvane": the program's icon and name, its version, what it is, its copyright and licence, and its
// home page, with a Close button. Escape, Return (Close is the default button) and the window manager's
// close button close it.
//
// There is one at a time in the process: asking for it again, from whichever window, brings the one open
// to the front. Placed over the middle of the window it was asked from, on the screen.
//
// Threads: Open from any window's thread; the window itself runs on its own and locks no other.
class TAboutWindow : public BWindow {
public:
    // Opens the window, or brings the open one to the front. B_OK, B_ERROR when the display would not make
    // the window (said on stderr already), B_NO_MEMORY or another reason it could not open, for the caller
    // to say.
    static status_t Open(BRect askedFrom);

    ~TAboutWindow() override;

    void MessageReceived(BMessage* message) override;
    void Quit() override;

private:
    explicit TAboutWindow(BRect askedFrom);
    void Layout();
    void Place(BRect askedFrom);

    BButton* fClose = nullptr;

    // The window open now, or null; cleared by its destructor.
    static std::mutex sLock;
    static TAboutWindow* sOpen;
};
