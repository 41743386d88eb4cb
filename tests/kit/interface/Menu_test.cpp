// Pop-up menus on the headless display: where the items lie, and what the pointer and the keys do to a menu
// that is shown, driven by the same messages the display posts to its window.

#include <AppDefs.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <View.h>
#include <Window.h>

#include "HeadlessWindow.h"
#include "InputEvents.h"
#include "MessageInbox.h"
#include "Waiting.h"
#include "WindowBackend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

using kit::test::HeadlessWindow;
using namespace kit::test::input;

namespace {

const uint32 kMsgCopy = FourCC("copy");
const uint32 kMsgAll = FourCC("sall");
const uint32 kMsgFind = FourCC("find");
const uint32 kMsgFollow = FourCC("foll");

// What a shown menu did, as its thread tells it.
struct Record {
    Condition changed;
    std::vector<std::string> chosen;
    bool escapeWhileOpen = false;
    bool closed = false;

    bool WaitClosed()
    {
        return changed.WaitFor([&] { return closed; });
    }
};

// A menu that tells the record what was chosen, whether it was still open for Escape, and when it is gone.
class RecordingMenu : public BPopUpMenu {
public:
    explicit RecordingMenu(Record* record)
        : BPopUpMenu("Test menu", false, false)
        , fRecord(record)
    {
        auto* copy = new BMenuItem("Copy", new BMessage(kMsgCopy), 'c');
        copy->SetEnabled(false);
        AddItem(copy);
        AddItem(new BMenuItem("Select All", new BMessage(kMsgAll), 'a'));
        AddItem(new BMenuItem("Find\u2026", new BMessage(kMsgFind), 'f', B_SHIFT_KEY));
        AddSeparatorItem();
        auto* follow = new BMenuItem("Follow newest line", new BMessage(kMsgFollow));
        follow->SetMarked(true);
        AddItem(follow);
    }
    ~RecordingMenu() override
    {
        fRecord->changed.Update([&] { fRecord->closed = true; });
    }

    void KeyDown(const char* bytes, int32 numBytes) override
    {
        if (numBytes == 1 && bytes[0] == B_ESCAPE)
            fRecord->changed.Update([&] { fRecord->escapeWhileOpen = true; });
        BPopUpMenu::KeyDown(bytes, numBytes);
    }

protected:
    void ItemChosen(BMenuItem* item) override
    {
        fRecord->changed.Update([&] { fRecord->chosen.push_back(item->Label()); });
        BPopUpMenu::ItemChosen(item);
    }

private:
    Record* fRecord;
};

// Lock on a window that may be deleted already. The kit never touches a gone looper, but the sanitizer's
// type check at a member call site would read the dangling object, so it is left out here.
__attribute__((no_sanitize("vptr"))) bool LockIfOpen(BWindow* window)
{
    return window->Lock();
}

// Posts to a window that may have closed meanwhile: Lock turns such a window away.
void PostIfOpen(BWindow* window, const BMessage& message)
{
    if (LockIfOpen(window)) {
        window->PostMessage(&message);
        window->Unlock();
    }
}

BPoint Middle(BRect rect)
{
    return BPoint(std::floor((rect.left + rect.right) / 2), std::floor((rect.top + rect.bottom) / 2));
}

} // namespace

TEST(Menu, ItemsStackDownAndTheMenuFitsTheLongestLabelAndShortcut)
{
    Record record;
    auto* menu = new RecordingMenu(&record);
    BWindow* window = new BWindow(BRect(0, 0, 300, 300), "holder", B_TITLED_WINDOW, 0);
    window->AddChild(menu);
    float width = 0;
    float height = 0;
    menu->GetPreferredSize(&width, &height);
    menu->ResizeTo(width, height);

    float row = menu->LineHeight() + 6;
    for (int32 i = 0; i < menu->CountItems(); i++) {
        BRect frame = menu->ItemFrame(i);
        EXPECT_EQ(frame.Height() + 1, i == 3 ? 7 : row) << "item " << i;
        if (i > 0) {
            EXPECT_EQ(frame.top, menu->ItemFrame(i - 1).bottom + 1) << "item " << i;
        }
        EXPECT_EQ(menu->ItemIndexAt(Middle(frame)), i);
    }
    EXPECT_EQ(menu->ItemIndexAt(BPoint(-1, 5)), -1);
    EXPECT_LE(menu->ItemFrame(menu->CountItems() - 1).bottom, height);
    float longest = menu->StringWidth("Follow newest line") + menu->StringWidth("Ctrl+Shift+F");
    EXPECT_GT(width, longest);
    EXPECT_EQ(menu->FindItem(kMsgFind)->ShortcutLabel(), "Ctrl+Shift+F");
    EXPECT_EQ(menu->FindMarked(), menu->FindItem("Follow newest line"));
    if (window->Lock())
        window->Quit();
}

TEST(Menu, PointerAndKeysChooseOrCloseAsAPersonExpects)
{
    struct Case {
        const char* why;
        std::vector<std::string> gestures; // over items by number, "outside", or keys
        const char* chosen; // null: nothing
        bool staysOpen;
    };
    const Case cases[] = {
        { "a click on Select All", { "down 1", "up 1" }, "Select All", false },
        { "a click on the disabled Copy", { "down 0", "up 0" }, nullptr, true },
        { "a click on the separator", { "down 3", "up 3" }, nullptr, true },
        { "the release of the opening press, away from it", { "up outside" }, nullptr, true },
        { "press elsewhere, drag over Find, release", { "drag 2", "up 2" }, "Find\u2026", false },
        { "dragged over it, released outside", { "drag 1", "up outside" }, nullptr, false },
        { "a press outside", { "down outside" }, nullptr, false },
        { "Down skips the disabled Copy", { "key down", "key return" }, "Select All", false },
        { "Up from none goes to the last", { "key up", "key return" }, "Follow newest line", false },
        { "Down past the separator", { "key down", "key down", "key down", "key return" },
            "Follow newest line", false },
        { "Down wraps round", { "key down", "key down", "key down", "key down", "key space" }, "Select All",
            false },
        { "End, then Home", { "key end", "key home", "key return" }, "Select All", false },
        { "Return with nothing highlighted", { "key return" }, nullptr, true },
    };
    for (const Case& c : cases) {
        Record record;
        auto* menu = new RecordingMenu(&record);
        menu->SetAsyncAutoDestruct(true);
        EXPECT_EQ(menu->Go(BPoint(100, 100), true, false, true), nullptr) << c.why;
        // The menu window was made here, on this thread; it changes only from the messages posted below.
        BWindow* window = menu->Window();
        ASSERT_NE(window, nullptr) << c.why;
        EXPECT_EQ(window->Frame().LeftTop(), BPoint(101, 101)) << c.why << ": beside the point";
        EXPECT_NE(HeadlessWindow::Of(window)->Setup().flags & kit::kPopUpWindowFlag, 0u) << c.why;
        std::vector<BRect> items;
        for (int32 i = 0; i < menu->CountItems(); i++)
            items.push_back(menu->ItemFrame(i));
        auto at = [&](const std::string& where) {
            return where == "outside" ? BPoint(-20, -20) : Middle(items[size_t(std::stoi(where))]);
        };
        for (const std::string& gesture : c.gestures) {
            std::string what = gesture.substr(0, gesture.find(' '));
            std::string where = gesture.substr(gesture.find(' ') + 1);
            if (what == "down")
                PostIfOpen(window, MouseDown(at(where)));
            else if (what == "up")
                PostIfOpen(window, MouseUp(at(where)));
            else if (what == "drag")
                PostIfOpen(window, MouseMoved(at(where), B_SECONDARY_MOUSE_BUTTON));
            else if (what == "key") {
                char code = where == "down" ? char(B_DOWN_ARROW)
                    : where == "up"         ? char(B_UP_ARROW)
                    : where == "home"       ? char(B_HOME)
                    : where == "end"        ? char(B_END)
                    : where == "space"      ? char(' ')
                                            : char(B_ENTER);
                PostIfOpen(window, KeyDown(code));
            }
        }
        // Escape comes last: it finds the menu open only if the gestures left it so.
        PostIfOpen(window, KeyDown(B_ESCAPE));
        ASSERT_TRUE(record.WaitClosed()) << c.why;
        std::lock_guard guard(record.changed.Mutex());
        EXPECT_EQ(record.escapeWhileOpen, c.staysOpen) << c.why;
        EXPECT_EQ(
            record.chosen, c.chosen ? std::vector<std::string> { c.chosen } : std::vector<std::string>())
            << c.why;
    }
}

// Chosen, an item's message goes to its target; a menu opened from a window's hook takes the pointer from
// that window; a synchronous Go returns the item.
TEST(Menu, ChoosingSendsTheMessageAndTheOpenerLetsGoOfThePointer)
{
    auto* target = new kit::test::MessageInbox;

    struct Opener : BView {
        Opener()
            : BView(BRect(0, 0, 100, 100), "opener", B_FOLLOW_ALL_SIDES, 0)
        {
        }
        void MouseDown(BPoint where) override
        {
            auto* menu = new BPopUpMenu("opened", false, false);
            menu->AddItem(new BMenuItem("Only", new BMessage(kMsgAll)));
            menu->SetTargetForItems(fTarget);
            menu->SetAsyncAutoDestruct(true);
            menu->Go(Window()->Frame().LeftTop() + where, true, false, true);
            fMenuWindow = menu->Window();
            fOpened.Set();
        }
        BLooper* fTarget = nullptr;
        BWindow* fMenuWindow = nullptr; // once opened
        Event fOpened;
    };
    auto* window = new BWindow(BRect(10, 10, 110, 110), "opener", B_TITLED_WINDOW, 0);
    auto* opener = new Opener;
    opener->fTarget = target;
    window->AddChild(opener);
    window->Show();
    BMessage press = MouseDown(BPoint(20, 20), { .buttons = B_SECONDARY_MOUSE_BUTTON });
    window->PostMessage(&press);

    ASSERT_TRUE(opener->fOpened.Wait());
    BWindow* menuWindow = opener->fMenuWindow;
    ASSERT_NE(menuWindow, nullptr);
    EXPECT_EQ(HeadlessWindow::Of(window)->PointerReleases(), 1);
    PostIfOpen(menuWindow, KeyDown(B_DOWN_ARROW));
    PostIfOpen(menuWindow, KeyDown(B_ENTER));
    std::vector<BMessage> received = target->WaitForCount(1);
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].what, kMsgAll);
    if (window->Lock())
        window->Quit();
    target->Stop();
}
