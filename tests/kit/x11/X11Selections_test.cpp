// The window's selections as other clients paste them: the clipboard and PRIMARY in every target, large ones
// in pieces (INCR), MULTIPLE, several requestors at once, and the bound on what they may start.

#include "WindowAccess.h"
#include "X11WindowFixture.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

TEST_F(X11Window, ClipboardOfSeveralMegabytesIsReadBackWhole)
{
    // The odd 123 bytes keep the size off any round chunk boundary, so a short last piece has to
    // arrive too.
    const std::string text = BigText(5 * 1024 * 1024 + 123);
    WithWindow([&] { kit::WindowAccess::SetClipboard(fWindow, text); });
    Atom clipboard = fProbe.Intern("CLIPBOARD");
    Atom utf8 = fProbe.Intern("UTF8_STRING");

    std::string pasted;
    Atom type = None;
    ASSERT_TRUE(fProbe.ReadSelection(clipboard, utf8, &pasted, &type));
    EXPECT_EQ(type, utf8);
    EXPECT_EQ(pasted.size(), text.size());
    // Compared with EXPECT_TRUE so that a failure does not print megabytes; the size check above
    // tells a cut text from a garbled one.
    EXPECT_TRUE(pasted == text);

    // STRING is Latin-1, so getting the same bytes back relies on BigText being plain ASCII.
    for (const char* target : { "STRING", "TEXT" }) {
        ASSERT_TRUE(fProbe.ReadSelection(clipboard, fProbe.Intern(target), &pasted)) << target;
        EXPECT_TRUE(pasted == text) << target;
    }
}

// STRING goes out chunk by chunk, each converted as it is sent: characters cut by a chunk's edge must come
// out whole, wherever the edges fall.
TEST_F(X11Window, StringIsLatin1AcrossEveryChunkEdge)
{
    std::string text;
    std::string latin1;
    // Each line is 15 bytes plus a pad of 0 to 6, so the multibyte characters keep shifting
    // against any fixed chunk size; the pattern repeats after seven lines, 126 bytes. In Latin-1 a
    // line is 9 bytes plus the pad: the e acute becomes one byte, and the euro and the emoji,
    // which Latin-1 lacks, one question mark each.
    for (int i = 0; text.size() < 1200 * 1024; i++) {
        std::string pad(size_t(i % 7), 'x');
        text += pad + "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x99\x82\n"; // an e acute, a euro, an emoji
        latin1 += pad + "caf\xE9 ? ?\n";
    }
    WithWindow([&] { kit::WindowAccess::SetClipboard(fWindow, text); });
    std::string pasted;
    Atom type = None;
    ASSERT_TRUE(fProbe.ReadSelection(fProbe.Intern("CLIPBOARD"), XA_STRING, &pasted, &type));
    EXPECT_EQ(type, XA_STRING);
    EXPECT_EQ(pasted.size(), latin1.size());
    EXPECT_TRUE(pasted == latin1);
}

TEST_F(X11Window, ClipboardAnswersTargetsAndRefusesWhatItCannotGive)
{
    WithWindow([&] { kit::WindowAccess::SetClipboard(fWindow, "small"); });
    Atom clipboard = fProbe.Intern("CLIPBOARD");
    std::string pasted;
    ASSERT_TRUE(fProbe.ReadSelection(clipboard, fProbe.Intern("UTF8_STRING"), &pasted));
    EXPECT_EQ(pasted, "small");

    Display* display = fProbe.display();
    // The request is made by hand here because the answer is a list of atoms, read as 32-bit
    // items, and not text.
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    Atom property = fProbe.Intern("XPROBE_TARGETS");
    XConvertSelection(display, clipboard, fProbe.Intern("TARGETS"), property, window, CurrentTime);
    XEvent event;
    ASSERT_TRUE(fProbe.WaitForEvent(&event,
        [&](const XEvent& e) { return e.type == SelectionNotify && e.xselection.requestor == window; }));
    std::vector<long> targets = fProbe.Property32(window, property);
    // Looks for each name wherever it stands in the list, so further targets or another order do
    // not fail the test.
    for (const char* name : { "TARGETS", "MULTIPLE", "UTF8_STRING", "STRING", "TEXT" })
        EXPECT_NE(std::find(targets.begin(), targets.end(), long(fProbe.Intern(name))), targets.end())
            << name;
    XDestroyWindow(display, window);

    EXPECT_FALSE(fProbe.ReadSelection(clipboard, fProbe.Intern("image/png"), &pasted));
}

TEST_F(X11Window, MultipleAnswersEachPairAndMarksTheRefusedOnes)
{
    // Large enough to need INCR, so one MULTIPLE request covers both a transfer in pieces and a
    // refusal.
    const std::string text = BigText(600 * 1024);
    WithWindow([&] { kit::WindowAccess::SetClipboard(fWindow, text); });
    Display* display = fProbe.display();
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    // Selected before the request: the pieces are announced by PropertyNotify, and one sent before
    // the mask is set would be missed.
    XSelectInput(display, window, PropertyChangeMask);
    // Pairs of target and property: the text goes to XPROBE_ONE, and the image, which the window
    // cannot give, would go to XPROBE_TWO.
    Atom pairs[] = { fProbe.Intern("UTF8_STRING"), fProbe.Intern("XPROBE_ONE"), fProbe.Intern("image/png"),
        fProbe.Intern("XPROBE_TWO") };
    Atom request = fProbe.Intern("XPROBE_MULTIPLE");
    // The owner reads the pairs from the requestor's window, so they must be there before the
    // conversion is asked for. Xlib takes format 32 as an array of longs, which Atom matches, and
    // the count is in items, not bytes.
    XChangeProperty(display, window, request, fProbe.Intern("ATOM_PAIR"), 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(pairs), 4);
    XConvertSelection(
        display, fProbe.Intern("CLIPBOARD"), fProbe.Intern("MULTIPLE"), request, window, CurrentTime);
    XEvent event;
    ASSERT_TRUE(fProbe.WaitForEvent(&event,
        [&](const XEvent& e) { return e.type == SelectionNotify && e.xselection.requestor == window; }));
    // The request as a whole succeeds even though one pair is refused; the refusal shows in the
    // list, where the owner puts None in place of that pair's property.
    EXPECT_EQ(event.xselection.property, request);
    std::vector<long> answered = fProbe.Property32(window, request);
    ASSERT_EQ(answered.size(), 4u);
    EXPECT_EQ(answered[1], long(pairs[1]));
    EXPECT_EQ(answered[3], long(None)) << "refused";

    // The large one comes by INCR on its own property.
    Atom type = None;
    fProbe.Property32(window, pairs[1], &type);
    ASSERT_EQ(type, fProbe.Intern("INCR"));
    // Deleting the INCR property tells the owner to send the first piece.
    XDeleteProperty(display, window, pairs[1]);
    std::string pasted;
    for (;;) {
        ASSERT_TRUE(fProbe.WaitForEvent(&event, [&](const XEvent& e) {
            return e.type == PropertyNotify && e.xproperty.window == window && e.xproperty.atom == pairs[1]
                && e.xproperty.state == PropertyNewValue;
        }));
        std::string chunk = fProbe.Property(window, pairs[1], &type);
        // A notification may be older than the property's present state: writing the INCR mark
        // raised one as well, and by now the mark is deleted. No type means no property, so wait
        // for the next one; an empty piece still has a type.
        if (type == None)
            continue;
        // Deleted before the check for the end, so the empty piece that closes the transfer is
        // acknowledged like the others.
        XDeleteProperty(display, window, pairs[1]);
        if (chunk.empty())
            break;
        pasted += chunk;
    }
    EXPECT_TRUE(pasted == text);
    XDestroyWindow(display, window);
}

// What requests may start is bounded, however many requestors ask at once and however much each asks for:
// past the bound they are refused (property None), never left unanswered, and a requestor that goes makes
// room for the next.
TEST_F(X11Window, WhatRequestsMayStartIsBoundedAndTheExcessRefused)
{
    const std::string text = BigText(600 * 1024);
    WithWindow([&] { kit::WindowAccess::SetClipboard(fWindow, text); });
    Display* display = fProbe.display();
    const Atom clipboard = fProbe.Intern("CLIPBOARD");
    const Atom utf8 = fProbe.Intern("UTF8_STRING");
    const Atom property = fProbe.Intern("XPROBE_HELD");
    auto answerTo = [&](Window window, XEvent* event) {
        return fProbe.WaitForEvent(event,
            [&](const XEvent& e) { return e.type == SelectionNotify && e.xselection.requestor == window; });
    };

    // Each starts a transfer (INCR) and never reads it. They ask a few at a time: what one client may have
    // waiting for an answer at once is bounded too, and a flood past that is dropped unanswered.
    const int kRequestors = 300;
    const int kAtOnce = 50;
    std::vector<Window> windows;
    int started = 0;
    int refused = 0;
    for (int first = 0; first < kRequestors; first += kAtOnce) {
        for (int i = first; i < first + kAtOnce; i++) {
            windows.push_back(XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0));
            XConvertSelection(display, clipboard, utf8, property, windows.back(), CurrentTime);
        }
        XFlush(display);
        for (int i = first; i < first + kAtOnce; i++) {
            XEvent event;
            ASSERT_TRUE(answerTo(windows[size_t(i)], &event)) << "no answer, after " << started + refused;
            (event.xselection.property == None ? refused : started)++;
        }
    }
    EXPECT_GE(started, 10);
    EXPECT_GT(refused, 0) << "all of " << kRequestors << " held a transfer";

    // One that held a transfer goes: the next requestor may start one.
    Window held = None;
    for (Window window : windows) {
        if (held == None && fProbe.Property32(window, property).size() == 1)
            held = window;
    }
    ASSERT_NE(held, Window(None));
    XDestroyWindow(display, held);
    Window next = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XEvent event;
    ASSERT_TRUE(fProbe.WaitFor([&] {
        XConvertSelection(display, clipboard, utf8, property, next, CurrentTime);
        return answerTo(next, &event) && event.xselection.property == property;
    })) << "refused still, its room never freed";
    for (Window window : windows) {
        if (window != held)
            XDestroyWindow(display, window);
    }
    XDestroyWindow(display, next);

    // A MULTIPLE of many small pairs: the later ones are refused.
    WithWindow([&] { kit::WindowAccess::SetClipboard(fWindow, "small"); });
    const int kPairs = 100;
    std::vector<Atom> pairs;
    for (int i = 0; i < kPairs; i++) {
        pairs.push_back(utf8);
        pairs.push_back(fProbe.Intern(("XPROBE_PAIR_" + std::to_string(i)).c_str()));
    }
    Window multiple = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom list = fProbe.Intern("XPROBE_MULTIPLE");
    XChangeProperty(display, multiple, list, fProbe.Intern("ATOM_PAIR"), 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(pairs.data()), int(pairs.size()));
    XConvertSelection(display, clipboard, fProbe.Intern("MULTIPLE"), list, multiple, CurrentTime);
    ASSERT_TRUE(answerTo(multiple, &event));
    std::vector<long> answered = fProbe.Property32(multiple, list);
    ASSERT_EQ(answered.size(), pairs.size());
    EXPECT_EQ(answered[1], long(pairs[1]));
    EXPECT_EQ(answered.back(), long(None)) << "all of " << kPairs << " pairs were answered";
    XDestroyWindow(display, multiple);
}

TEST_F(X11Window, PrimaryIsAskedOfTheOwningViewWhenPasted)
{
    const std::string text = BigText(3 * 1024 * 1024);
    WithWindow([&] {
        // The view's text changes after the claim, so a copy taken when claiming would paste as
        // "not yet". The large text arrives only if the view is asked once the paste is requested.
        fWindow->fView->fSelection = "not yet";
        kit::WindowAccess::ClaimPrimary(fWindow, fWindow->fView);
        std::lock_guard guard(fWindow->fView->fLock);
        fWindow->fView->fSelection = text;
    });
    std::string pasted;
    ASSERT_TRUE(fProbe.ReadSelection(XA_PRIMARY, fProbe.Intern("UTF8_STRING"), &pasted));
    EXPECT_TRUE(pasted == text);
}

TEST_F(X11Window, SeveralLargeTransfersAtOnceAndARequestorThatDies)
{
    const std::string text = BigText(2 * 1024 * 1024 + 7);
    WithWindow([&] { kit::WindowAccess::SetClipboard(fWindow, text); });
    Atom clipboard = fProbe.Intern("CLIPBOARD");
    Atom utf8 = fProbe.Intern("UTF8_STRING");

    // One requestor starts an INCR transfer and vanishes in the middle of it.
    {
        // A connection of its own, so that this requestor can vanish at the end of the block while
        // the fixture's probe carries on.
        XProbe dying;
        Display* display = dying.display();
        Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(display, window, PropertyChangeMask);
        Atom property = dying.Intern("XPROBE_DYING");
        XConvertSelection(display, clipboard, utf8, property, window, CurrentTime);
        XEvent event;
        ASSERT_TRUE(dying.WaitForEvent(&event,
            [&](const XEvent& e) { return e.type == SelectionNotify && e.xselection.requestor == window; }));
        Atom type = None;
        dying.Property32(window, property, &type);
        EXPECT_EQ(type, dying.Intern("INCR"));
        XDeleteProperty(display, window, property); // asks for the first chunk, never reads it
        // Makes sure the server has handled the deletion before the requestor goes, so the
        // transfer is under way and not merely announced.
        XSync(display, False);
    }

    // Two others paste at the same time, their chunks interleaved.
    XProbe second;
    std::string first;
    std::string other;
    std::atomic<bool> secondOk { false };
    std::thread pasting([&] { secondOk = second.ReadSelection(clipboard, utf8, &other); });
    bool firstOk = fProbe.ReadSelection(clipboard, utf8, &first);
    // Joined before any ASSERT: a failed one returns from the test, and destroying a thread still
    // joinable would terminate the program. That is why the first result is kept in a variable.
    pasting.join();
    ASSERT_TRUE(firstOk);
    ASSERT_TRUE(secondOk);
    EXPECT_TRUE(first == text);
    EXPECT_TRUE(other == text);
}

TEST_F(X11Window, XclipReadsTheClipboard)
{
    const std::string text = BigText(1024 * 1024 + 1);
    WithWindow([&] { kit::WindowAccess::SetClipboard(fWindow, text); });
    // A real client checks the protocol independently of the probe. If the transfer stalls,
    // timeout ends xclip after 20 seconds and its nonzero status reaches pclose, so the test fails
    // instead of hanging.
    FILE* pipe = popen("timeout 20 xclip -o -selection clipboard -t UTF8_STRING", "r");
    ASSERT_NE(pipe, nullptr);
    std::string pasted;
    char buffer[65536];
    size_t length;
    while ((length = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        pasted.append(buffer, length);
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(pasted.size(), text.size());
    EXPECT_TRUE(pasted == text);
}

// Readers that start a large transfer and never read it hold their part of the bound on transfers for half a
// minute. One client asking from 256 windows, or several clients from many each, take no more than their
// share: another client's paste goes through whole.
TEST_F(X11Window, StalledReadersLeaveOtherClientsTheirPaste)
{
    const std::string text = BigText(4 * 1024 * 1024);
    WithWindow([&] { kit::WindowAccess::SetClipboard(fWindow, text); });
    const Atom clipboard = fProbe.Intern("CLIPBOARD");
    const Atom utf8 = fProbe.Intern("UTF8_STRING");
    // Asks from `count` windows of `client`, a few at a time, and never reads; how many transfers started.
    auto stall = [&](XProbe& client, int count) {
        Display* display = client.display();
        const Atom property = client.Intern("XPROBE_STALLED");
        const int kAtOnce = 32;
        int started = 0;
        for (int first = 0; first < count; first += kAtOnce) {
            std::vector<Window> windows;
            for (int i = first; i < std::min(count, first + kAtOnce); i++) {
                windows.push_back(
                    XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0));
                XConvertSelection(display, clipboard, utf8, property, windows.back(), CurrentTime);
            }
            XFlush(display);
            for (Window window : windows) {
                XEvent event;
                EXPECT_TRUE(client.WaitForEvent(&event, [&](const XEvent& e) {
                    return e.type == SelectionNotify && e.xselection.requestor == window;
                }));
                started += event.xselection.property != None ? 1 : 0;
            }
        }
        return started;
    };
    auto pasted = [&](XProbe& client) {
        std::string got;
        return client.ReadSelection(clipboard, utf8, &got) && got == text;
    };

    XProbe greedy;
    int held = stall(greedy, 256);
    EXPECT_GT(held, 0);
    EXPECT_LT(held, 256) << "one client took every transfer";
    EXPECT_TRUE(pasted(fProbe)) << "another client's paste, with one client's 256 readers stalled";

    // Enough clients that their shares together fill the bound: one with less than they have is still
    // given room.
    std::vector<std::unique_ptr<XProbe>> crowd;
    for (int i = 0; i < 8; i++) {
        crowd.push_back(std::make_unique<XProbe>());
        stall(*crowd.back(), 40);
    }
    EXPECT_TRUE(pasted(fProbe)) << "another client's paste, with every transfer held by stalled readers";
}
