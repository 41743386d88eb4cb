// The window's thread and its connection: no event may wait in Xlib's queue while the thread sleeps on the
// connection's descriptor.

#include "X11WindowFixture.h"

#include "Waiting.h"

#include <poll.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Counts the turns of the wheel the backend posts, as the window's queue would receive them (the pointer
// moved to where they are turned posts its motion besides).
class CountingHost : public NullHost {
public:
    void PostEvent(const BMessage& message) override
    {
        if (message.what == B_MOUSE_WHEEL_CHANGED)
            fChanged.Update([&] { fPosted++; });
    }
    int Posted()
    {
        std::lock_guard guard(fChanged.Mutex());
        return fPosted;
    }
    // False when fewer than `count` have come in time, or once Abandon was called.
    bool WaitForPosted(int count)
    {
        fChanged.WaitFor([&] { return fPosted >= count || fAbandoned; });
        std::lock_guard guard(fChanged.Mutex());
        return fPosted >= count && !fAbandoned;
    }
    void Abandon()
    {
        fChanged.Update([&] { fAbandoned = true; });
    }

private:
    Condition fChanged;
    int fPosted = 0;
    bool fAbandoned = false;
};

// A backend made without a window, 100 x 50, and shown; `window` is its X window as `probe` finds it, None
// when it cannot be made or never shows.
std::unique_ptr<kit::WindowBackend> ShowBackend(
    kit::WindowHost* host, const char* title, XProbe& probe, Window* window)
{
    kit::WindowSpec setup;
    setup.frame = BRect(10, 10, 109, 59);
    setup.title = title;
    std::string error;
    std::unique_ptr<kit::WindowBackend> backend = kit::CreateWindowBackend(host, setup, &error);
    EXPECT_NE(backend, nullptr) << error;
    if (backend == nullptr)
        return nullptr;
    backend->Show();
    *window = probe.WaitForWindow(title);
    return backend;
}

} // namespace

// The window's thread sleeps on the connection's descriptor once ProcessEvents returns. An event that
// its last Xlib call read into the client's queue would wait there unseen, the descriptor quiet, until some
// later event happened to wake the thread: a paste would stall halfway. Bursts from another client, whose
// events come in while the backend is busy with those before them, reach that moment now and then.
TEST(X11WindowEvents, NoEventStaysBehindAQuietDescriptor)
{
    CountingHost host;
    XProbe probe;
    Window window = None;
    std::unique_ptr<kit::WindowBackend> backend = ShowBackend(&host, "Event burst probe", probe, &window);
    ASSERT_NE(window, Window(None));

    const int kRounds = 500;
    const int kBurst = 8;
    std::atomic<int> sent { 0 };
    std::thread sender([&] {
        for (int round = 0; round < kRounds; round++) {
            for (int i = 0; i < kBurst; i++)
                probe.SendButton(window, 5, 5, 5, 0, true); // a wheel step: one message each
            // Once the server has answered, the burst is on the backend's descriptor or already read.
            XSync(probe.display(), False);
            sent += kBurst;
            // Each burst ends with an event that nothing comes after to wake the reader.
            if (!host.WaitForPosted(sent))
                return;
        }
    });
    // What the window's thread does: handle everything, coming back at once for what a pass had to leave
    // (its time is bounded, and a loaded machine runs out of it often), then sleep on the descriptor.
    const int fd = backend->ConnectionFd();
    bool stuck = false;
    while (!stuck) {
        backend->ProcessEvents();
        if (host.Posted() == kRounds * kBurst)
            break;
        if (backend->HasEventsLeft())
            continue;
        pollfd ready = { fd, POLLIN, 0 };
        if (poll(&ready, 1, 2000) > 0 || sent == host.Posted())
            continue;
        // A delivered burst is unread and the descriptor quiet: Xlib has it, and nothing will wake us.
        stuck = poll(&ready, 1, 100) == 0;
    }
    host.Abandon();
    sender.join();
    EXPECT_FALSE(stuck) << "events left in Xlib's queue with the descriptor quiet, after " << host.Posted();
    EXPECT_EQ(host.Posted(), kRounds * kBurst);
}

namespace {

// Keeps the sizes of the resizes the backend posts, on the calling thread.
class ResizeHost : public NullHost {
public:
    void PostEvent(const BMessage& message) override
    {
        if (message.what == B_WINDOW_RESIZED)
            fSizes.push_back(BPoint(message.GetFloat("width", -1), message.GetFloat("height", -1)));
    }
    std::vector<BPoint> fSizes;
};

} // namespace

// A storm of resizes from another client, and synthetic ConfigureNotify events among them: however many a
// pass reads, the host hears of the size once a pass, and only of sizes the server gave.
TEST(X11WindowEvents, ResizesReachTheHostOnceAPass)
{
    ResizeHost host;
    XProbe probe;
    Window window = None;
    std::unique_ptr<kit::WindowBackend> backend = ShowBackend(&host, "Resize storm probe", probe, &window);
    ASSERT_NE(window, Window(None));
    do
        backend->ProcessEvents();
    while (backend->HasEventsLeft());
    host.fSizes.clear();

    const int kResizes = 500;
    const XEvent claim = XProbe::Configure(window, 32767, 32767);
    for (int i = 0; i < kResizes; i++) {
        XResizeWindow(probe.display(), window, unsigned(100 + i % 50), unsigned(50 + i % 20));
        probe.SendSynthetic(claim, StructureNotifyMask);
    }
    XResizeWindow(probe.display(), window, 300, 200);
    XSync(probe.display(), False);
    int passes = 0;
    bool settled = probe.WaitFor([&] {
        backend->ProcessEvents();
        passes++;
        return !host.fSizes.empty() && host.fSizes.back() == BPoint(299, 199) && !backend->HasEventsLeft();
    });
    ASSERT_TRUE(settled) << host.fSizes.size() << " resizes posted";
    EXPECT_LE(int(host.fSizes.size()), passes);
    EXPECT_LT(int(host.fSizes.size()), kResizes / 10) << "a message for each of the resizes";
    for (BPoint size : host.fSizes)
        EXPECT_LT(size.x, 32766) << "a synthetic size reached the host";
}
