/*
 * Checks how an application's loop ends: by a request that the application or a window may refuse,
 * or by a direct Quit on its own thread. The test application records what it receives and how
 * often it is asked, while loopers standing in for windows report to probes that outlive them. Run
 * works on the test's own thread, so the records can be read once it returns.
 */
#include "ApplicationAccess.h"
#include "Waiting.h"

#include <AppDefs.h>
#include <Application.h>
#include <Message.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

const char* const kSignature = "application/x-vnd.test-kit";
const uint32 kPing = FourCC("ping");
const uint32 kQuitNow = FourCC("quit");
const uint32 kClose = FourCC("clos");

class TestApplication : public BApplication {
public:
    TestApplication()
        : BApplication(kSignature)
    {
    }

    void MessageReceived(BMessage* message) override
    {
        fReceived.push_back(message->what);
        if (message->what == kQuitNow)
            Quit();
    }
    bool QuitRequested() override
    {
        fAsked++;
        if (fRefusals > 0) {
            fRefusals--;
            // Asked again later, by a message that comes after one we must still see.
            PostMessage(kPing);
            PostMessage(B_QUIT_REQUESTED);
            return false;
        }
        // The event is set only once the base class has answered, so a window waiting on it is
        // still there while the windows are asked.
        bool agreed = BApplication::QuitRequested();
        fAnswered.Set();
        return agreed;
    }

    std::vector<uint32> fReceived; // on the application's thread only
    int fAsked = 0;
    int fRefusals = 0;
    Event fAnswered;
};

// What a test learns of a window, kept outside it since the window deletes itself.
struct WindowProbe {
    Event destroyed;
    std::atomic<int> asked { 0 };
    // Atomic, as the application's thread may write it while the window's looper runs on its own.
    std::atomic<bool> agree { true };
    Event* appAnswered = nullptr;
};

// Stands in for a window: a looper the application knows of. On kClose it does what a window does when
// the user closes it: marks itself closing, asks be_app to quit while it still runs, and quits itself.
class TestWindow : public BLooper {
public:
    explicit TestWindow(WindowProbe* probe)
        : BLooper("window")
        , fProbe(probe)
    {
        // Registers with be_app, so the application must exist before the window is made.
        kit::ApplicationAccess::RegisterWindow(be_app, this);
    }
    ~TestWindow() override
    {
        kit::ApplicationAccess::UnregisterWindow(be_app, this);
        fProbe->destroyed.Set();
    }

    bool QuitRequested() override
    {
        fProbe->asked++;
        return fProbe->agree;
    }
    void MessageReceived(BMessage* message) override
    {
        if (message->what != kClose)
            return;
        // Marked before the request is posted, so the application finds the mark when it comes to
        // ask its windows.
        kit::ApplicationAccess::SetWindowClosing(be_app, this, true);
        be_app->PostMessage(B_QUIT_REQUESTED);
        // Still running and locked while the application answers: it must neither ask nor lock us.
        EXPECT_TRUE(fProbe->appAnswered->Wait());
        Quit();
    }

private:
    WindowProbe* fProbe;
};

} // namespace

TEST(Application, IsBeAppUntilDeleted)
{
    auto* app = new TestApplication();
    EXPECT_EQ(be_app, app);
    EXPECT_STREQ(app->Signature(), kSignature);
    EXPECT_EQ(app->CountWindows(), 0);
    delete app;
    EXPECT_EQ(be_app, nullptr);
}

TEST(Application, RunDispatchesOnTheCallingThreadUntilQuitRequested)
{
    TestApplication app;
    app.PostMessage(kPing);
    app.PostMessage(B_QUIT_REQUESTED);
    app.PostMessage(kPing);
    app.Run();
    // The first ping is handled, the quit request ends the loop, and the second ping stays
    // undelivered behind it.
    EXPECT_EQ(app.fReceived, std::vector<uint32>({ kPing }));
    EXPECT_EQ(app.fAsked, 1);
}

TEST(Application, QuitFromAnotherThreadAsksFirst)
{
    TestApplication app;
    std::thread other([&] { app.Quit(); });
    app.Run();
    other.join();
    EXPECT_EQ(app.fAsked, 1);
}

TEST(Application, QuitOnItsOwnThreadEndsTheLoopWithoutAsking)
{
    TestApplication app;
    app.PostMessage(kQuitNow);
    app.PostMessage(kPing);
    app.Run();
    EXPECT_EQ(app.fReceived, std::vector<uint32>({ kQuitNow }));
    EXPECT_EQ(app.fAsked, 0);
}

TEST(Application, QuitRequestedSayingNoKeepsItRunning)
{
    TestApplication app;
    // The first request is refused and queues a ping and a new request; the ping is received and
    // the second request agreed to, hence two asks and one ping.
    app.fRefusals = 1;
    app.PostMessage(B_QUIT_REQUESTED);
    app.Run();
    EXPECT_EQ(app.fAsked, 2);
    EXPECT_EQ(app.fReceived, std::vector<uint32>({ kPing }));
}

TEST(Application, AsksEachOpenWindowAndQuitsIt)
{
    TestApplication app;
    WindowProbe probes[2];
    (new TestWindow(&probes[0]))->Run();
    (new TestWindow(&probes[1]))->Run();
    EXPECT_EQ(app.CountWindows(), 2);
    app.PostMessage(B_QUIT_REQUESTED);
    app.Run();
    for (WindowProbe& probe : probes) {
        EXPECT_EQ(probe.asked, 1);
        EXPECT_TRUE(probe.destroyed.IsSet());
    }
    EXPECT_EQ(app.CountWindows(), 0);
}

namespace {

// Lets the window agree the second time the application asks.
class PatientApplication : public TestApplication {
public:
    // Calls the base application directly, past TestApplication, so it counts fAsked itself and
    // leaves fRefusals and fAnswered alone.
    bool QuitRequested() override
    {
        fAsked++;
        bool agreed = BApplication::QuitRequested();
        if (!agreed) {
            PostMessage(kPing);
            // Changed before the next request is queued, so the window agrees when asked again.
            // Otherwise each refusal would queue another request and Run would not return.
            fWindow->agree = true;
            PostMessage(B_QUIT_REQUESTED);
        }
        return agreed;
    }
    WindowProbe* fWindow = nullptr;
};

} // namespace

TEST(Application, AWindowThatSaysNoKeepsTheApplicationRunning)
{
    PatientApplication app;
    WindowProbe probe;
    probe.agree = false;
    app.fWindow = &probe;
    (new TestWindow(&probe))->Run();
    app.PostMessage(B_QUIT_REQUESTED);
    app.Run();
    EXPECT_EQ(app.fAsked, 2);
    EXPECT_EQ(probe.asked, 2);
    EXPECT_EQ(app.fReceived, std::vector<uint32>({ kPing }));
    EXPECT_TRUE(probe.destroyed.IsSet());
}

TEST(Application, AClosingWindowIsNotAskedAndRunWaitsForIt)
{
    TestApplication app;
    WindowProbe probe;
    probe.appAnswered = &app.fAnswered;
    auto* window = new TestWindow(&probe);
    window->Run();
    // The window asks the application to quit and waits for the answer; the application agrees
    // without asking it, and Run returns only after the window has been destroyed.
    window->PostMessage(kClose);
    app.Run();
    EXPECT_TRUE(probe.destroyed.IsSet());
    EXPECT_EQ(probe.asked, 0);
    EXPECT_EQ(app.fAsked, 1);
    EXPECT_EQ(app.CountWindows(), 0);
}

TEST(Application, WindowsStillOpenWhenTheLoopEndsAreClosedBeforeRunReturns)
{
    TestApplication app;
    WindowProbe probe;
    // This refusal would stop a requested quit, but a direct Quit ends the loop without asking, so
    // the window is closed all the same and asked stays 0.
    probe.agree = false;
    (new TestWindow(&probe))->Run();
    app.PostMessage(kQuitNow);
    app.Run();
    EXPECT_TRUE(probe.destroyed.IsSet());
    EXPECT_EQ(probe.asked, 0);
}
