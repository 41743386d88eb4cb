#include "FindWindow.h"

#include "FindMessages.h"
#include "FindPlacement.h"
#include "View.h"
#include "WrapText.h"

#include <Button.h>
#include <CheckBox.h>
#include <Message.h>
#include <Screen.h>
#include <StringView.h>
#include <TextControl.h>
#include <View.h>

#include <algorithm>
#include <cmath>

namespace {

enum : uint32 {
    kMsgTyped = FourCC("ftyp"), // the text or an option changed
    kMsgNext = FourCC("fnxt"),
    kMsgPrevious = FourCC("fprv"),
    kMsgHide = FourCC("fhid"),
    kMsgShowMatches = FourCC("fmat"),
};

const float kMargin = 10;
const float kSpacing = 6;
const float kColumns = 40; // the field's width, in characters
// The log's last lines, where the newest arrive, that the window never opens over.
const float kNewestLinesKept = 3;
// Kept free between a widened window's frame and each side of the screen.
const float kScreenMargin = 8;

} // namespace

std::string TFindStatus::Text() const
{
    if (!searched)
        return std::string();
    if (!error.empty())
        return "Invalid expression: " + error;
    if (outOfMemory)
        return "Not enough memory to search the log";
    if (!found) {
        if (total > 0)
            return "Not found; " + std::to_string(total) + " arrived since";
        return "Not found";
    }
    // Once the person has moved off the match (deselected it, or scrolled it out of view), only the count
    // is still true of what they see.
    if (!onScreen) {
        if (!complete)
            return "Counting";
        return std::to_string(total) + (total == 1 ? " match" : " matches");
    }
    std::string text = wrapped ? (forward ? "Wrapped to the top: " : "Wrapped to the bottom: ") : "";
    if (index > 0 && complete)
        return text + std::to_string(index) + " of " + std::to_string(total);
    return text + "Found, counting";
}

TFindWindow::TFindWindow(
    BWindow* owner, BRect ownerFrame, const char* title, bool listsMatches, const std::vector<BRect>& others)
    : BWindow(BRect(ownerFrame.right + 1, ownerFrame.top, ownerFrame.right + 300, ownerFrame.top + 100),
        title, B_FLOATING_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE)
    , fOwner(owner)
{
    BView* panel = new BView(Bounds(), "panel", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    panel->SetViewColor(kit::look::kPanel);
    AddChild(panel);

    BRect none(0, 0, 0, 0);
    fText = new BTextControl(none, "text", "Find:", "", nullptr);
    fText->SetModificationMessage(new BMessage(kMsgTyped));
    fMatchCase = new BCheckBox(none, "match case", "Match case", new BMessage(kMsgTyped));
    fRegex = new BCheckBox(none, "regex", "Regular expression", new BMessage(kMsgTyped));
    fStatus = new BStringView(none, "status", "");
    if (listsMatches)
        fMatches = new BButton(none, "matches", "Show matching lines", new BMessage(kMsgShowMatches));
    fPrevious = new BButton(none, "previous", "Previous", new BMessage(kMsgPrevious));
    fNext = new BButton(none, "next", "Next", new BMessage(kMsgNext));
    // Tab goes through them in this order.
    for (BView* view :
        std::initializer_list<BView*> { fText, fMatchCase, fRegex, fStatus, fMatches, fPrevious, fNext }) {
        if (view != nullptr)
            panel->AddChild(view);
    }
    fNext->MakeDefault(true);
    Layout();
    Place(ownerFrame, others);
    fText->MakeFocus(true);

    AddShortcut(B_ENTER, B_SHIFT_KEY, new BMessage(kMsgPrevious));
    if (listsMatches)
        AddShortcut(B_ENTER, B_OPTION_KEY, new BMessage(kMsgShowMatches));
    AddShortcut(B_ESCAPE, 0, new BMessage(kMsgHide));
    AddShortcut(FunctionKeyShortcut(B_F3_KEY), 0, new BMessage(kMsgNext));
    AddShortcut(FunctionKeyShortcut(B_F3_KEY), B_SHIFT_KEY, new BMessage(kMsgPrevious));
    AddShortcut('g', B_COMMAND_KEY, new BMessage(kMsgNext));
    AddShortcut('g', B_COMMAND_KEY | B_SHIFT_KEY, new BMessage(kMsgPrevious));
    AddShortcut('f', B_COMMAND_KEY, new BMessage(MSG_FIND_FOCUS));
    AddToSubset(owner);
}

TFindWindow::~TFindWindow() = default;

// Everything is sized from the font: rows of controls at their preferred heights, the field as wide as
// kColumns characters, under the status line "Show matching lines" at the left and the others at the right,
// the window wider where the buttons need it, or where a status grew it (fContentWidth, fStatusLines).
void TFindWindow::Layout()
{
    float buttonWidth = 0;
    float buttonHeight = 0;
    fNext->GetPreferredSize(&buttonWidth, &buttonHeight);
    float matchesWidth = 0;
    if (fMatches != nullptr)
        fMatches->GetPreferredSize(&matchesWidth, nullptr);
    float buttonsWidth = matchesWidth + 1 + 3 * kSpacing + 2 * (buttonWidth + 1) + kSpacing;
    fBaseWidth = std::max(std::ceil(kColumns * fText->CharWidth() + fText->Divider()), buttonsWidth);
    float width = std::max(fBaseWidth, fContentWidth);
    float y = kMargin;
    auto place = [&](BView* view, float x, float rowWidth) {
        float preferredWidth = 0;
        float preferredHeight = 0;
        view->GetPreferredSize(&preferredWidth, &preferredHeight);
        view->MoveTo(BPoint(x, y));
        view->ResizeTo(rowWidth > 0 ? rowWidth : preferredWidth, preferredHeight);
        return preferredHeight + 1;
    };
    y += place(fText, kMargin, width - 1) + kSpacing;
    float boxHeight = place(fMatchCase, kMargin, 0);
    place(fRegex, kMargin + fMatchCase->Frame().Width() + 1 + 3 * kSpacing, 0);
    y += boxHeight + kSpacing;
    float statusHeight = float(std::max<int32>(1, fStatusLines)) * fStatus->LineHeight();
    fStatus->MoveTo(BPoint(kMargin, y));
    fStatus->ResizeTo(width - 1, statusHeight - 1);
    y += statusHeight + kSpacing;
    float right = kMargin + width;
    fNext->MoveTo(BPoint(right - buttonWidth - 1, y));
    fNext->ResizeTo(buttonWidth, buttonHeight);
    fPrevious->MoveTo(BPoint(right - 2 * (buttonWidth + 1) - kSpacing, y));
    fPrevious->ResizeTo(buttonWidth, buttonHeight);
    if (fMatches != nullptr) {
        fMatches->MoveTo(BPoint(kMargin, y));
        fMatches->ResizeTo(matchesWidth, buttonHeight);
    }
    y += buttonHeight + 1 + kMargin;
    ResizeTo(width + 2 * kMargin - 1, y - 1);
}

// As wide as the screen lets the window be, its frame and a margin left on either side.
float TFindWindow::WidestContent() const
{
    BScreen screen(const_cast<TFindWindow*>(this));
    if (!screen.IsValid())
        return B_SIZE_UNLIMITED;
    BRect frame = FramedWindowCovers(Frame());
    float chrome = frame.Width() - Frame().Width();
    return std::max(fBaseWidth, screen.WorkArea().Width() + 1 - chrome - 2 * kMargin - 2 * kScreenMargin);
}

// The status whole: the window widens for it, within the screen, and wraps what is wider still.
void TFindWindow::ShowStatus(const char* text)
{
    fStatusText = text != nullptr ? text : "";
    text = fStatusText.c_str();
    float needed = std::ceil(fStatus->StringWidth(text));
    float width = std::max(fBaseWidth, fContentWidth);
    if (needed > width - 1)
        width = std::min(needed + 1, std::max(width, WidestContent()));
    std::string wrapped = WrapText(text, width - 1,
        [this](std::string_view part) { return fStatus->StringWidth(part.data(), int32(part.size())); });
    int32 lines = int32(std::count(wrapped.begin(), wrapped.end(), '\n')) + 1;
    fStatus->SetText(wrapped.c_str());
    if (width == std::max(fBaseWidth, fContentWidth) && lines <= fStatusLines)
        return;
    fContentWidth = width;
    fStatusLines = std::max(fStatusLines, lines);
    Layout();
    KeepOnScreen();
}

// A window that grew past the screen's right or bottom edge comes back onto it, its frame included.
void TFindWindow::KeepOnScreen()
{
    BScreen screen(this);
    if (!screen.IsValid())
        return;
    BRect screenFrame = screen.WorkArea();
    BRect frame = FramedWindowCovers(Frame());
    BPoint by(0, 0);
    if (frame.right > screenFrame.right)
        by.x = std::max(screenFrame.left - frame.left, screenFrame.right - frame.right);
    if (frame.bottom > screenFrame.bottom)
        by.y = std::max(screenFrame.top - frame.top, screenFrame.bottom - frame.bottom);
    if (by.x != 0 || by.y != 0)
        MoveTo(Frame().LeftTop() + by);
}

// Hidden, the window goes back to its own size for the next time it is shown; a status it keeps wraps to it.
void TFindWindow::HideWindow()
{
    Hide();
    fOwner->PostMessage(MSG_FIND_HIDDEN);
    fContentWidth = 0;
    fStatusLines = 1;
    Layout();
    std::string status = fStatusText;
    ShowStatus(status.c_str());
}

// Where the log window leaves room for it (FindPlacement.h). The log's text is the frame short of the
// scroll bars (View.h); the newest lines are counted in lines of the kit's text size, the log's own unless it
// was zoomed. Placed once: a place the person moves it to is kept from then on.
void TFindWindow::Place(BRect ownerFrame, const std::vector<BRect>& others)
{
    TLogWindowShape log;
    log.frame = ownerFrame;
    log.text = BRect(ownerFrame.left, ownerFrame.top, ownerFrame.right - kScrollBarSize,
        ownerFrame.bottom - kScrollBarSize);
    log.newestLines = kNewestLinesKept * fText->LineHeight();
    fPlacedAt = FindWindowPlace(log, PlacementScreen(fOwner), Frame().Width(), Frame().Height(), others);
    MoveTo(fPlacedAt);
}

// At a resolution of its own the frame may come back a unit off where it was put.
void TFindWindow::PlaceAgain(BRect ownerFrame, const std::vector<BRect>& others)
{
    const float kSlack = 2;
    BRect frame = Frame();
    if (std::abs(frame.left - fPlacedAt.x) > kSlack || std::abs(frame.top - fPlacedAt.y) > kSlack)
        return;
    BRect covers = FramedWindowCovers(frame);
    if (std::none_of(others.begin(), others.end(), [&](BRect other) { return covers.Intersects(other); }))
        return;
    Place(ownerFrame, others);
}

TFindQuery TFindWindow::Query() const
{
    TFindQuery query;
    query.text = fText->Text();
    query.matchCase = fMatchCase->Value() == B_CONTROL_ON;
    query.regex = fRegex->Value() == B_CONTROL_ON;
    return query;
}

void TFindWindow::SendFind(int32 direction)
{
    BMessage find = TFindCommand { Query(), direction }.ToMessage();
    fOwner->PostMessage(&find);
}

// Checked here, where the status line is: what would list nothing opens nothing.
void TFindWindow::ShowMatches()
{
    TFindQuery query = Query();
    if (query.text.empty())
        return;
    TMatcher matcher(query);
    if (!matcher.IsValid()) {
        TFindStatus status;
        status.searched = true;
        status.error = matcher.Error();
        status.outOfMemory = matcher.OutOfMemory();
        if (!status.error.empty() || status.outOfMemory)
            ShowStatus(status.Text().c_str());
        return;
    }
    BMessage show = TShowMatches { query }.ToMessage();
    fOwner->PostMessage(&show);
}

void TFindWindow::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case kMsgShowMatches:
        ShowMatches();
        break;
    case kMsgTyped:
        SendFind(0);
        break;
    case kMsgNext:
        SendFind(1);
        break;
    case kMsgPrevious:
        SendFind(-1);
        break;
    case kMsgHide:
        HideWindow();
        break;
    case MSG_FIND_FOCUS:
        fText->MakeFocus(true);
        fText->SelectAll();
        break;
    case MSG_FIND_STATUS:
        ShowStatus(message->FindString("status"));
        break;
    default:
        BWindow::MessageReceived(message);
        break;
    }
}

// The window manager's close button hides the window like Escape; only the log window ends it.
bool TFindWindow::QuitRequested()
{
    HideWindow();
    return false;
}
