// Pasting into the window from another client's selection: a large one in pieces, cut to what a paste keeps,
// and the pieces of an older paste that must not reach a newer one.

#include "WindowAccess.h"
#include "X11WindowFixture.h"

#include <cstdio>

namespace {

// xclip owns the clipboard with the text and answers one request: a large text it sends in pieces (INCR).
// The xclip that reads the text leaves a child of its own to own the clipboard, which it may not do yet when
// the first has ended: a paste asked for before then would go to the owner before, or to none, and never
// come. So the clipboard is watched until its owner has changed.
void OwnClipboardWithXclip(XProbe& probe, const std::string& text)
{
    Atom clipboard = probe.Intern("CLIPBOARD");
    Window before = XGetSelectionOwner(probe.display(), clipboard);
    FILE* pipe = popen("timeout 20 xclip -selection clipboard -i -loops 1 >/dev/null 2>&1", "w");
    ASSERT_NE(pipe, nullptr);
    fwrite(text.data(), 1, text.size(), pipe);
    ASSERT_EQ(pclose(pipe), 0);
    ASSERT_TRUE(probe.WaitFor([&] {
        Window owner = XGetSelectionOwner(probe.display(), clipboard);
        return owner != None && owner != before;
    })) << "xclip did not take the clipboard";
}

} // namespace

TEST_F(X11Window, ALargeClipboardIsPastedInPiecesAndTheNextPasteGetsOnlyItsOwnText)
{
    ProbeView* view = fWindow->fView;
    auto pasted = [&](size_t count) {
        return fProbe.WaitFor([&] {
            std::lock_guard guard(view->fLock);
            return view->fPastes.size() >= count;
        });
    };
    // Longer than a paste keeps, and cut there inside a character: "é" is two bytes, the limit's odd byte.
    std::string large = std::string("a") + BigText(3 * 1024 * 1024);
    for (size_t i = 1; i < large.size(); i += 2)
        large.replace(i, 2, "\xC3\xA9");
    OwnClipboardWithXclip(fProbe, large);
    WithWindow([&] {
        view->MakeFocus(true);
        kit::WindowAccess::RequestPaste(fWindow, view, false);
    });
    ASSERT_TRUE(pasted(1));
    {
        std::lock_guard guard(view->fLock);
        EXPECT_EQ(view->fPastes[0].size(), size_t(1 << 20) - 1);
        EXPECT_TRUE(view->fPastes[0] == large.substr(0, (1 << 20) - 1));
    }

    // Had the large one's pieces not been read to the end, one would be waiting where this answer goes.
    // The xclip that answered goes once it has: a new one is watched for when it has.
    ASSERT_TRUE(fProbe.WaitFor(
        [&] { return XGetSelectionOwner(fProbe.display(), fProbe.Intern("CLIPBOARD")) == None; }));
    OwnClipboardWithXclip(fProbe, "the next one");
    WithWindow([&] { kit::WindowAccess::RequestPaste(fWindow, view, false); });
    ASSERT_TRUE(pasted(2));
    std::lock_guard guard(view->fLock);
    EXPECT_EQ(view->fPastes[1], "the next one");
}

// An owner of the test's own sends its text in pieces and stalls after the first, as a program that hangs
// would; meanwhile another owner takes the clipboard and a newer paste is asked for. Then the first goes
// on: its pieces must not reach the newer paste.
TEST_F(X11Window, APasteAskedForWhileAnOlderOneComesInPiecesGetsOnlyItsOwnText)
{
    ProbeView* view = fWindow->fView;
    XProbe owner;
    Display* display = owner.display();
    Window ownerWindow = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    Atom clipboard = owner.Intern("CLIPBOARD");
    Atom utf8 = owner.Intern("UTF8_STRING");
    XSetSelectionOwner(display, clipboard, ownerWindow, CurrentTime);
    XSync(display, False);
    WithWindow([&] {
        view->MakeFocus(true);
        kit::WindowAccess::RequestPaste(fWindow, view, false);
    });

    XEvent event;
    ASSERT_TRUE(owner.WaitForEvent(&event, [](const XEvent& e) { return e.type == SelectionRequest; }));
    const XSelectionRequestEvent request = event.xselectionrequest;
    XSelectInput(display, request.requestor, PropertyChangeMask);
    long size = 4 << 20;
    XChangeProperty(display, request.requestor, request.property, owner.Intern("INCR"), 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(&size), 1);
    XEvent answer {};
    answer.xselection = { SelectionNotify, 0, True, display, request.requestor, request.selection,
        request.target, request.property, request.time };
    XSendEvent(display, request.requestor, False, NoEventMask, &answer);
    XSync(display, False);
    auto deleted = [&] {
        return owner.WaitForEvent(&event, [&](const XEvent& e) {
            return e.type == PropertyNotify && e.xproperty.window == request.requestor
                && e.xproperty.atom == request.property && e.xproperty.state == PropertyDelete;
        });
    };
    auto sendPiece = [&](const std::string& piece) {
        XChangeProperty(display, request.requestor, request.property, utf8, 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(piece.data()), int(piece.size()));
        XSync(display, False);
    };
    ASSERT_TRUE(deleted()) << "the INCR answer was not read";
    sendPiece("the first piece of the old text");
    ASSERT_TRUE(deleted()) << "the first piece was not taken";

    OwnClipboardWithXclip(fProbe, "the next one");
    WithWindow([&] { kit::WindowAccess::RequestPaste(fWindow, view, false); });
    sendPiece("a piece of the old text that comes late");
    ASSERT_TRUE(deleted()) << "the old transfer was not read to its end";
    sendPiece("");
    ASSERT_TRUE(deleted());

    ASSERT_TRUE(fProbe.WaitFor([&] {
        std::lock_guard guard(view->fLock);
        return !view->fPastes.empty();
    }));
    EXPECT_FALSE(fProbe.WaitFor(
        [&] {
            std::lock_guard guard(view->fLock);
            return view->fPastes.size() > 1;
        },
        200'000));
    std::lock_guard guard(view->fLock);
    EXPECT_EQ(view->fPastes[0], "the next one");
}
