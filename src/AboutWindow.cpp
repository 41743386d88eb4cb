#include "AboutWindow.h"

#include <Button.h>
#include <IconUtils.h>
#include <Look.h>
#include <Message.h>
#include <Resources.h>
#include <Screen.h>
#include <StringView.h>
#include <View.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <new>

namespace {

enum : uint32 {
    kMsgClose = FourCC("acls"), // Escape, Return, the Close button
    kMsgToFront = FourCC("afrn"), // asked for again while open
};

const float kMargin = 12;
const float kSpacing = 6;
// The program's 32-pixel icon, each of its pixels drawn as a square of this many units.
const int32 kIconSize = 32;
const float kIconScale = 2;
const float kNameSize = 14; // points

// The program's own icon, from its resources; nothing where it has none.
class TIconView : public BView {
public:
    explicit TIconView(BPoint leftTop)
        : BView(BRect(leftTop, leftTop + BPoint(kIconSize * kIconScale - 1, kIconSize * kIconScale - 1)),
            "icon", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW)
    {
        SetViewColor(kit::look::kPanel);
        size_t size = 0;
        const void* data = BResources::Application().LoadResource(FourCC("ICON"), "BEOS:L:STD_ICON", &size);
        if (data != nullptr && size == size_t(kIconSize * kIconSize))
            fIndices = static_cast<const uint8*>(data);
    }

    // A run of pixels of one colour in a row is one rectangle.
    void Draw(BRect) override
    {
        if (fIndices == nullptr)
            return;
        for (int32 y = 0; y < kIconSize; y++) {
            const uint8* row = fIndices + y * kIconSize;
            for (int32 x = 0; x < kIconSize;) {
                int32 end = x + 1;
                while (end < kIconSize && row[end] == row[x])
                    end++;
                if (row[x] != B_TRANSPARENT_INDEX)
                    FillRect(
                        BRect(x * kIconScale, y * kIconScale, end * kIconScale - 1, (y + 1) * kIconScale - 1),
                        PaletteColor(row[x]));
                x = end;
            }
        }
    }

private:
    const uint8* fIndices = nullptr;
};

} // namespace

std::mutex TAboutWindow::sLock;
TAboutWindow* TAboutWindow::sOpen = nullptr;

status_t TAboutWindow::Open(BRect askedFrom)
{
    TAboutWindow* window = nullptr;
    {
        std::lock_guard<std::mutex> lock(sLock);
        if (sOpen != nullptr)
            return sOpen->PostMessage(kMsgToFront);
        try {
            window = new TAboutWindow(askedFrom);
        } catch (const std::bad_alloc&) {
            return B_NO_MEMORY;
        }
        sOpen = window;
    }
    if (window->InitCheck() == B_OK)
        window->Show();
    status_t status = window->InitCheck();
    if (status != B_OK) {
        if (window->Lock())
            window->Quit();
        return status;
    }
    window->Activate();
    return B_OK;
}

TAboutWindow::TAboutWindow(BRect askedFrom)
    : BWindow(BRect(0, 0, 299, 99), "About Kelvane", B_TITLED_WINDOW,
        B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE)
{
    Layout();
    Place(askedFrom);
    AddShortcut(B_ESCAPE, 0, new BMessage(kMsgClose));
}

// Quit runs on the window's thread, or on a thread that locked it: from then on Open makes another.
void TAboutWindow::Quit()
{
    {
        std::lock_guard<std::mutex> lock(sLock);
        if (sOpen == this)
            sOpen = nullptr;
    }
    BWindow::Quit();
}

TAboutWindow::~TAboutWindow() = default;

// The icon at the left, the lines beside it, the name larger; Close under them at the right. Everything is
// sized from the font, so that the window follows the text's size and the display's resolution.
void TAboutWindow::Layout()
{
    BView* panel = new BView(Bounds(), "panel", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    panel->SetViewColor(kit::look::kPanel);
    AddChild(panel);
    panel->AddChild(new TIconView(BPoint(kMargin, kMargin)));

    auto* name = new BStringView(BRect(), "name", "Kelvane");
    name->SetFontSize(kNameSize);
    float textLeft = kMargin + kIconSize * kIconScale + 2 * kSpacing;
    float y = kMargin;
    float textWidth = 0;
    // Measured once attached, with the window's fonts.
    auto place = [&](BView* view, float gap) {
        panel->AddChild(view);
        float width = 0;
        float height = 0;
        view->GetPreferredSize(&width, &height);
        view->MoveTo(BPoint(textLeft, y));
        view->ResizeTo(width, height);
        y += height + 1 + gap;
        textWidth = std::max(textWidth, width + 1);
    };
    place(name, kSpacing);
    place(new BStringView(BRect(), "version", "Version " KELVANE_VERSION), kSpacing);
    place(new BStringView(BRect(), "what", "A syslog listener for the Linux desktop"), kSpacing);
    place(new BStringView(BRect(), "copyright", "Copyright \u00a9 2026 Kelvane developers"), 0);
    place(new BStringView(BRect(), "licence", "Free software under the MIT license"), kSpacing);
    place(new BStringView(BRect(), "home", "https://github.com/kelvane/kelvane"), 0);

    float right = textLeft + textWidth;
    float bottom = std::max(y, kMargin + kIconSize * kIconScale) + 2 * kSpacing;
    fClose = new BButton(BRect(), "close", "Close", new BMessage(kMsgClose));
    panel->AddChild(fClose);
    float width = 0;
    float height = 0;
    fClose->GetPreferredSize(&width, &height);
    width = std::max(width, std::ceil(8 * fClose->StringWidth("M")));
    fClose->MoveTo(BPoint(right - width - 1, bottom));
    fClose->ResizeTo(width, height);
    fClose->MakeDefault(true);
    fClose->MakeFocus(true);
    ResizeTo(right + kMargin - 1, bottom + height + 1 + kMargin - 1);
}

// Over the middle of the window it was asked from, and all of it on the screen.
void TAboutWindow::Place(BRect askedFrom)
{
    float width = Frame().Width();
    float height = Frame().Height();
    BPoint where(std::floor((askedFrom.left + askedFrom.right - width) / 2),
        std::floor((askedFrom.top + askedFrom.bottom - height) / 2));
    BScreen screen(this);
    if (screen.IsValid()) {
        BRect frame = screen.Frame();
        where.x = std::max(frame.left, std::min(where.x, frame.right - width));
        where.y = std::max(frame.top, std::min(where.y, frame.bottom - height));
    }
    MoveTo(where);
}

void TAboutWindow::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case kMsgClose:
        PostMessage(B_QUIT_REQUESTED);
        break;
    case kMsgToFront:
        Activate();
        break;
    default:
        BWindow::MessageReceived(message);
        break;
    }
}
