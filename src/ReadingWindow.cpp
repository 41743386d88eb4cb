#include "ReadingWindow.h"

#include "AboutWindow.h"
#include "FindCoordinator.h"
#include "View.h"

#include <AppDefs.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <TextView.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

enum : uint32 {
    kMsgZoom = FourCC("zoom"), // "steps" int32, +1 larger, -1 smaller, 0 the default size
    kMsgContextMenu = FourCC("cmnu"), // Shift+F10, the menu key
    kMsgFollow = FourCC("foll"), // "follow" bool, from the context menu
    kMsgShowFind = FourCC("fsho"), // Ctrl+F, the context menu's Find…
    kMsgFindNext = FourCC("fnex"), // F3, Ctrl+G
    kMsgFindPrevious = FourCC("fpre"), // Shift+F3, Ctrl+Shift+G
    kMsgAbout = FourCC("abou"), // from the context menu
};

// The sizes of the text that Ctrl+plus and Ctrl+minus go through, in points, as terminals offer them.
const float kTextSizes[] = { 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 32, 40, 48 };

// The next size of kTextSizes larger (steps > 0) or smaller than `size`, or the last one that way.
float NextTextSize(float size, int32 steps)
{
    const float* first = std::begin(kTextSizes);
    const float* last = std::end(kTextSizes) - 1;
    if (steps > 0) {
        const float* larger = std::upper_bound(first, last + 1, size);
        return larger <= last ? *larger : *last;
    }
    const float* notSmaller = std::lower_bound(first, last + 1, size);
    return notSmaller > first ? *(notSmaller - 1) : *first;
}

BMessage* Zoom(int32 steps)
{
    BMessage* message = new BMessage(kMsgZoom);
    message->AddInt32("steps", steps);
    return message;
}

} // namespace

TReadingWindow::TReadingWindow(BRect frame, const char* title, BRect textFrame, const char* menuName)
    : BWindow(frame, title, B_DOCUMENT_WINDOW, 0, B_CURRENT_WORKSPACE)
    , fMenuName(menuName)
{
    fView = new TSyslogView(textFrame);
    AddChild(fView, nullptr);
    fFind = std::make_unique<TFindCoordinator>(this, fView->fTextView);

    // Ctrl and the key that types "+", "-" or "0" (with Shift or without, whichever the layout needs; the
    // keypad's too), and Ctrl+= beside it, as browsers take it.
    for (uint32 shift : { 0u, uint32(B_SHIFT_KEY) }) {
        AddShortcut('+', B_COMMAND_KEY | shift, Zoom(1));
        AddShortcut('=', B_COMMAND_KEY | shift, Zoom(1));
        AddShortcut('-', B_COMMAND_KEY | shift, Zoom(-1));
        AddShortcut('0', B_COMMAND_KEY | shift, Zoom(0));
    }
    AddShortcut(FunctionKeyShortcut(B_F10_KEY), B_SHIFT_KEY, new BMessage(kMsgContextMenu));
    AddShortcut(FunctionKeyShortcut(B_MENU_KEY), 0, new BMessage(kMsgContextMenu));

    AddShortcut('f', B_COMMAND_KEY, new BMessage(kMsgShowFind));
    AddShortcut(FunctionKeyShortcut(B_F3_KEY), 0, new BMessage(kMsgFindNext));
    AddShortcut('g', B_COMMAND_KEY, new BMessage(kMsgFindNext));
    AddShortcut(FunctionKeyShortcut(B_F3_KEY), B_SHIFT_KEY, new BMessage(kMsgFindPrevious));
    AddShortcut('g', B_COMMAND_KEY | B_SHIFT_KEY, new BMessage(kMsgFindPrevious));
}

// The coordinator quits the Find window as it goes, also when the application quits this window without
// asking: the Find window posts to this one and must not outlive it.
TReadingWindow::~TReadingWindow() = default;

void TReadingWindow::PassEnded()
{
    BWindow::PassEnded();
    fFind->PassEnded();
}

bigtime_t TReadingWindow::QueueDrained()
{
    bigtime_t wait = BWindow::QueueDrained();
    return fFind->MatchAhead() ? 0 : wait;
}

BMenuItem* TReadingWindow::FindItem()
{
    return new BMenuItem("Find\u2026", new BMessage(kMsgShowFind), 'f');
}

// A right click in the text opens the context menu instead of reaching the text view, which leaves its
// selection alone for Copy to take. Ctrl and the wheel zoom, as in terminals and browsers.
void TReadingWindow::DispatchMessage(BMessage* message)
{
    BPoint where;
    if (IsContextClick(message, &where)) {
        ShowContextMenu(where);
        return;
    }
    if (IsZoomWheel(message)) {
        float dy = message->GetFloat("be:wheel_delta_y", 0);
        if (dy != 0)
            ZoomBy(dy < 0 ? 1 : -1);
        return;
    }
    BWindow::DispatchMessage(message);
}

void TReadingWindow::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case B_COPY:
        fView->fTextView->Copy();
        break;
    case B_SELECT_ALL:
        fView->fTextView->SelectAll();
        break;
    case kMsgFollow:
        fView->fTextView->SetFollowing(message->GetBool("follow", true));
        break;
    case kMsgContextMenu:
        ShowContextMenu(KeyboardMenuPlace());
        break;
    case kMsgZoom:
        ZoomBy(message->GetInt32("steps", 0));
        break;
    case kMsgShowFind:
        ShowFindWindow();
        break;
    case kMsgFindNext:
    case kMsgFindPrevious:
        if (!fFind->FindAgain(message->what == kMsgFindNext ? 1 : -1))
            ShowFindWindow();
        break;
    case kMsgAbout: {
        status_t shown = TAboutWindow::Open(Frame());
        if (shown != B_OK && shown != B_ERROR)
            ReportCannotOpen("the About window", shown);
        break;
    }
    default:
        if (!fFind->MessageReceived(message))
            BWindow::MessageReceived(message);
        break;
    }
}

// A Find window the display would not make has said why on stderr; one whose thread cannot start is said
// here. The window goes on without it, and the next Ctrl+F tries again. F3 still finds with the last search.
void TReadingWindow::ShowFindWindow()
{
    status_t shown = fFind->ShowFindWindow();
    if (shown != B_OK && shown != B_ERROR)
        ReportCannotOpen("the Find window", shown);
}

// The text's frame is in its parent's coordinates, which never scroll: exact however far down the text is.
bool TReadingWindow::InText(BPoint inWindow) const
{
    return fView->fTextView->Frame().Contains(fView->ConvertFromWindow(inWindow));
}

bool TReadingWindow::IsContextClick(BMessage* message, BPoint* where) const
{
    if (message->what != B_MOUSE_DOWN || message->GetInt32("buttons", 0) != B_SECONDARY_MOUSE_BUTTON
        || message->FindPoint("where", where) != B_OK)
        return false;
    return InText(*where);
}

bool TReadingWindow::IsZoomWheel(BMessage* message) const
{
    return message->what == B_MOUSE_WHEEL_CHANGED && (message->GetInt32("modifiers", 0) & B_COMMAND_KEY) != 0;
}

void TReadingWindow::ZoomBy(int32 steps)
{
    BTextView* text = fView->fTextView;
    text->SetFontSize(steps == 0 ? kit::kDefaultFontSize : NextTextSize(text->FontSize(), steps));
}

// Where the keyboard's menu opens: below the start of the selection when that is in view, else at the
// pointer when it is over the text, else a little into the text's top left.
BPoint TReadingWindow::KeyboardMenuPlace() const
{
    BTextView* text = fView->fTextView;
    int64 start = 0;
    int64 end = 0;
    text->GetSelection(&start, &end);
    if (start < end) {
        float height = 0;
        BPoint selection = text->WindowPointAt(start, &height);
        BPoint below = selection + BPoint(0, height);
        if (InText(selection) && InText(below - BPoint(0, 1)))
            return below;
    }
    BPoint pointer;
    uint32 buttons = 0;
    fView->GetMouse(&pointer, &buttons);
    pointer = fView->ConvertToWindow(pointer);
    if (InText(pointer))
        return pointer;
    return text->ConvertToWindow(text->Bounds().LeftTop())
        + BPoint(text->CharWidth() * 2, text->LineHeight());
}

void TReadingWindow::AddMenuItems(BPopUpMenu*)
{
}

// Built as the text is now, and shown without waiting for it: the window goes on taking lines and painting
// while the person chooses. It deletes itself when it closes.
void TReadingWindow::ShowContextMenu(BPoint where)
{
    BTextView* text = fView->fTextView;
    int64 start = 0;
    int64 end = 0;
    text->GetSelection(&start, &end);
    auto* menu = new BPopUpMenu(fMenuName.c_str(), false, false);
    auto* copy = new BMenuItem("Copy", new BMessage(B_COPY), 'c');
    copy->SetEnabled(start < end);
    menu->AddItem(copy);
    menu->AddItem(new BMenuItem("Select All", new BMessage(B_SELECT_ALL), 'a'));
    AddMenuItems(menu);
    menu->AddSeparatorItem();
    auto* followMessage = new BMessage(kMsgFollow);
    followMessage->AddBool("follow", !text->IsFollowing());
    auto* follow = new BMenuItem("Follow newest line", followMessage);
    follow->SetMarked(text->IsFollowing());
    menu->AddItem(follow);
    menu->AddSeparatorItem();
    menu->AddItem(new BMenuItem("About Kelvane", new BMessage(kMsgAbout)));
    menu->SetTargetForItems(this);
    menu->SetAsyncAutoDestruct(true);
    status_t shown = menu->GoAsync(Frame().LeftTop() + where);
    // A window the display would not make has been named on stderr already.
    if (shown != B_OK && shown != B_ERROR)
        ReportCannotOpen("the menu", shown);
}

std::string TReadingWindow::CannotOpenReport(const char* what, status_t why)
{
    char report[160];
    snprintf(report, sizeof report, "kelvane: cannot open %s: %s", what,
        why == B_NO_MEMORY ? "not enough memory" : strstatus(why));
    return report;
}

void TReadingWindow::ReportCannotOpen(const char* what, status_t why)
{
    fprintf(stderr, "%s\n", CannotOpenReport(what, why).c_str());
}
