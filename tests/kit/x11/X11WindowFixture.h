#pragma once

// The kit's window on a real X server, shown by a BApplication of the test's own, and the second client that
// looks at it: what the X11 window tests share. A test file includes it first.

// GoogleTest before any X header: Xlib's macros (None, Bool, ...) would break it.
#include <gtest/gtest.h>

#include "XProbe.h"

#include <Application.h>
#include <Message.h>
#include <View.h>
#include <Window.h>
#include <WindowBackend.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using xprobe::XProbe;

const rgb_color kRed = make_color(255, 0, 0);
const rgb_color kBlack = make_color(0, 0, 0);

// Draws a red block and a string, and records what reaches it.
class ProbeView : public BView {
public:
    explicit ProbeView(BRect frame)
        : BView(frame, "probe", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE)
    {
    }

    void Draw(BRect) override
    {
        FillRect(BRect(200, 10, 229, 29), kRed);
        SetHighColor(kBlack);
        if (fAsBytes)
            DrawingTarget()->DrawString(
                fText.data(), int32(fText.size()), ConvertToWindow(BPoint(4, 40)), kBlack);
        else
            DrawString(fText.c_str(), BPoint(4, 40));
    }

    void MouseDown(BPoint where) override { Record("down", where); }
    void KeyDown(const char* bytes, int32 length) override
    {
        std::lock_guard guard(fLock);
        BMessage* message = Window()->CurrentMessage();
        fKeys.push_back({ std::string(bytes, size_t(length)), message->GetInt32("modifiers", 0),
            message->GetInt32("key", -1) });
    }
    void MessageReceived(BMessage* message) override
    {
        if (message->what == B_MOUSE_WHEEL_CHANGED) {
            std::lock_guard guard(fLock);
            fWheel.push_back(
                BPoint(message->GetFloat("be:wheel_delta_x", 0), message->GetFloat("be:wheel_delta_y", 0)));
            fWheelModifiers.push_back(message->GetInt32("modifiers", 0));
            return;
        }
        if (message->what == B_PASTE) {
            std::lock_guard guard(fLock);
            const char* text = message->FindString("text", 0);
            fPastes.push_back(text != nullptr ? text : "");
            return;
        }
        BView::MessageReceived(message);
    }
    void FrameResized(float width, float height) override
    {
        std::lock_guard guard(fLock);
        fSize = BPoint(width, height);
    }
    std::string SelectedText() const override
    {
        std::lock_guard guard(fLock);
        return fSelection;
    }

    void Record(const char* what, BPoint where)
    {
        std::lock_guard guard(fLock);
        fMouse.push_back(
            std::string(what) + " " + std::to_string(int(where.x)) + "," + std::to_string(int(where.y)));
    }

    struct TypedKey {
        std::string bytes;
        int32 modifiers;
        int32 key;
    };
    mutable std::mutex fLock;
    std::string fText = "MMMMMMMM";
    bool fAsBytes = false; // the text view's way: bytes as Latin-1 cells
    std::string fSelection;
    std::vector<std::string> fMouse;
    std::vector<TypedKey> fKeys;
    std::vector<BPoint> fWheel;
    std::vector<int32> fWheelModifiers;
    std::vector<std::string> fPastes;
    BPoint fSize;
};

class ProbeWindow : public BWindow {
public:
    explicit ProbeWindow(const char* title)
        : BWindow(BRect(10, 175, 340, 315), title, B_DOCUMENT_WINDOW, 0)
    {
        fView = new ProbeView(Bounds());
        AddChild(fView);
    }
    ~ProbeWindow() override { *fDeleted = true; }

    bool QuitRequested() override
    {
        fQuitRequests++;
        return fAllowQuit;
    }

    ProbeView* fView;
    std::atomic<bool> fAllowQuit { false };
    std::atomic<int32> fQuitRequests { 0 };
    std::shared_ptr<std::atomic<bool>> fDeleted = std::make_shared<std::atomic<bool>>(false);
};

// A shown window, the probe that looks at it, and the application they belong to.
class X11Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        fApplication = std::make_unique<BApplication>("application/x-vnd.test-Probe");
        fTitle = std::string("Probe ") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fWindow = new ProbeWindow(fTitle.c_str());
        fDeleted = fWindow->fDeleted;
        fWindow->Show();
        fXWindow = fProbe.WaitForWindow(fTitle);
        ASSERT_NE(fXWindow, Window(None)) << "the window never showed";
    }

    void TearDown() override
    {
        if (!*fDeleted && fWindow->Lock())
            fWindow->Quit();
        fApplication.reset();
    }

    // Runs `change` on the window with it locked.
    template <typename Change> void WithWindow(Change change)
    {
        ASSERT_TRUE(fWindow->Lock());
        change();
        fWindow->Unlock();
    }

    std::unique_ptr<BApplication> fApplication;
    std::string fTitle;
    ProbeWindow* fWindow = nullptr;
    std::shared_ptr<std::atomic<bool>> fDeleted;
    XProbe fProbe;
    Window fXWindow = None;
};

// Posts nothing anywhere: for backends made without a window.
class NullHost : public kit::WindowHost {
public:
    void PostEvent(const BMessage&) override { }
    kit::TextRange PrimaryText() override { return kit::TextRange { kit::TextSnapshot::Empty(), 0, 0 }; }
    void SelectionLost(kit::Selection) override { }
};

// Numbered lines of `size` bytes in all: a selection larger than any one request takes.
std::string BigText(size_t size);
