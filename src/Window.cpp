#include "Window.h"

#include "FindCoordinator.h"
#include "Syslog.h"
#include "View.h"

#include <AppDefs.h>
#include <Application.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <TextView.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

static const uint16 kSyslogPort = 514;

enum : uint32 {
    MSG_ZOOM = FourCC("zoom"), // "steps" int32, +1 larger, -1 smaller, 0 the default size
    MSG_CONTEXT_MENU = FourCC("cmnu"), // Shift+F10, the menu key
    MSG_FOLLOW = FourCC("foll"), // "follow" bool, from the context menu
    MSG_SHOW_FIND = FourCC("fsho"), // Ctrl+F
    MSG_FIND_NEXT = FourCC("fnex"), // F3, Ctrl+G
    MSG_FIND_PREVIOUS = FourCC("fpre"), // Shift+F3, Ctrl+Shift+G
};

// The sizes of the log's text that Ctrl+plus and Ctrl+minus go through, in points, as terminals offer them.
static const float kTextSizes[] = { 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 32, 40, 48 };

// The next size of kTextSizes larger (steps > 0) or smaller than `size`, or the last one that way.
static float NextTextSize(float size, int32 steps)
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

static BMessage* Zoom(int32 steps)
{
    BMessage* message = new BMessage(MSG_ZOOM);
    message->AddInt32("steps", steps);
    return message;
}

TSyslogWindow::TSyslogWindow(BRect frame)
    : BWindow(frame, "Kelvane", B_DOCUMENT_WINDOW, 0, B_CURRENT_WORKSPACE)
{
    BRect bounds = Bounds();
    fView = new TSyslogView(bounds);
    AddChild(fView, nullptr);
    fFind = std::make_unique<TFindCoordinator>(this, fView->fTextView);
    SetSizeLimits(kMinimumLogViewSize, B_SIZE_UNLIMITED, kMinimumLogViewSize, B_SIZE_UNLIMITED);

    // Ctrl and the key that types "+", "-" or "0" (with Shift or without, whichever the layout needs; the
    // keypad's too), and Ctrl+= beside it, as browsers take it.
    for (uint32 shift : { 0u, uint32(B_SHIFT_KEY) }) {
        AddShortcut('+', B_COMMAND_KEY | shift, Zoom(1));
        AddShortcut('=', B_COMMAND_KEY | shift, Zoom(1));
        AddShortcut('-', B_COMMAND_KEY | shift, Zoom(-1));
        AddShortcut('0', B_COMMAND_KEY | shift, Zoom(0));
    }
    AddShortcut(FunctionKeyShortcut(B_F10_KEY), B_SHIFT_KEY, new BMessage(MSG_CONTEXT_MENU));
    AddShortcut(FunctionKeyShortcut(B_MENU_KEY), 0, new BMessage(MSG_CONTEXT_MENU));
    AddShortcut('f', B_COMMAND_KEY, new BMessage(MSG_SHOW_FIND));
    AddShortcut(FunctionKeyShortcut(B_F3_KEY), 0, new BMessage(MSG_FIND_NEXT));
    AddShortcut('g', B_COMMAND_KEY, new BMessage(MSG_FIND_NEXT));
    AddShortcut(FunctionKeyShortcut(B_F3_KEY), B_SHIFT_KEY, new BMessage(MSG_FIND_PREVIOUS));
    AddShortcut('g', B_COMMAND_KEY | B_SHIFT_KEY, new BMessage(MSG_FIND_PREVIOUS));

    // From here on the receiver posts lines; they wait in this window's queue until it is shown.
    fSyslog = new TSyslog(this, new BMessage(MSG_SYSLOG_LINE), kSyslogPort);
}

// The coordinator quits the Find window as it goes, also when the application quits this window without
// asking: the Find window posts to this one and must not outlive it.
TSyslogWindow::~TSyslogWindow() = default;

// A right click in the text opens the context menu instead of reaching the text view, which leaves its
// selection alone for Copy to take. Ctrl and the wheel zoom, as in terminals and browsers.
void TSyslogWindow::DispatchMessage(BMessage* message)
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

// The views have settled: the status line follows where the person has gone.
void TSyslogWindow::PassEnded()
{
    BWindow::PassEnded();
    fFind->PassEnded();
}

// The text's frame is in its parent's coordinates, which never scroll: exact however far down the log is.
bool TSyslogWindow::InText(BPoint inWindow) const
{
    return fView->fTextView->Frame().Contains(fView->ConvertFromWindow(inWindow));
}

bool TSyslogWindow::IsContextClick(BMessage* message, BPoint* where) const
{
    if (message->what != B_MOUSE_DOWN || message->GetInt32("buttons", 0) != B_SECONDARY_MOUSE_BUTTON
        || message->FindPoint("where", where) != B_OK)
        return false;
    return InText(*where);
}

bool TSyslogWindow::IsZoomWheel(BMessage* message) const
{
    return message->what == B_MOUSE_WHEEL_CHANGED && (message->GetInt32("modifiers", 0) & B_COMMAND_KEY) != 0;
}

void TSyslogWindow::ZoomBy(int32 steps)
{
    BTextView* text = fView->fTextView;
    text->SetFontSize(steps == 0 ? kit::kDefaultFontSize : NextTextSize(text->FontSize(), steps));
}

// Where the keyboard's menu opens: below the start of the selection when that is in view, else at the
// pointer when it is over the text, else a little into the text's top left.
BPoint TSyslogWindow::KeyboardMenuPlace() const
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

// Built as the log is now, and shown without waiting for it: the log goes on taking lines and painting
// while the person chooses. It deletes itself when it closes.
void TSyslogWindow::ShowContextMenu(BPoint where)
{
    BTextView* text = fView->fTextView;
    int64 start = 0;
    int64 end = 0;
    text->GetSelection(&start, &end);
    auto* menu = new BPopUpMenu("Log menu", false, false);
    auto* copy = new BMenuItem("Copy", new BMessage(B_COPY), 'c');
    copy->SetEnabled(start < end);
    menu->AddItem(copy);
    menu->AddItem(new BMenuItem("Select All", new BMessage(B_SELECT_ALL), 'a'));
    menu->AddItem(new BMenuItem("Find\u2026", new BMessage(MSG_SHOW_FIND), 'f'));
    menu->AddSeparatorItem();
    auto* followMessage = new BMessage(MSG_FOLLOW);
    followMessage->AddBool("follow", !text->IsFollowing());
    auto* follow = new BMenuItem("Follow newest line", followMessage);
    follow->SetMarked(text->IsFollowing());
    menu->AddItem(follow);
    menu->SetTargetForItems(this);
    menu->SetAsyncAutoDestruct(true);
    status_t shown = menu->GoAsync(Frame().LeftTop() + where);
    // A window the display would not make has been named on stderr already.
    if (shown != B_OK && shown != B_ERROR)
        ReportCannotOpen("the menu", shown);
}

// What the person asked for cannot be had: the log says why, where they are looking, and so does stderr. The
// window goes on without it; asking again tries again.
void TSyslogWindow::ReportCannotOpen(const char* what, status_t why)
{
    char report[160];
    snprintf(report, sizeof report, "kelvane: cannot open %s: %s", what,
        why == B_NO_MEMORY ? "not enough memory" : strstatus(why));
    fprintf(stderr, "%s\n", report);
    StoreLine(fView->fTextView, report);
}

void TSyslogWindow::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case B_COPY:
        fView->fTextView->Copy();
        break;
    case B_SELECT_ALL:
        fView->fTextView->SelectAll();
        break;
    case MSG_FOLLOW:
        fView->fTextView->SetFollowing(message->GetBool("follow", true));
        break;
    case MSG_CONTEXT_MENU:
        ShowContextMenu(KeyboardMenuPlace());
        break;
    case MSG_SYSLOG_LINE: {
        const char* line = message->FindString("log", 0);
        if (line != nullptr)
            AppendLine(line);
        break;
    }
    case MSG_SYSLOG_LINES_LOST:
        fDroppedLines += message->GetInt64("lines", 0);
        break;
    case MSG_ZOOM:
        ZoomBy(message->GetInt32("steps", 0));
        break;
    case MSG_SHOW_FIND:
        ShowFindWindow();
        break;
    case MSG_FIND_NEXT:
    case MSG_FIND_PREVIOUS:
        if (!fFind->FindAgain(message->what == MSG_FIND_NEXT ? 1 : -1))
            ShowFindWindow();
        break;
    default:
        if (!fFind->MessageReceived(message))
            BWindow::MessageReceived(message);
        break;
    }
}

// Lines always go at the end, whatever the person has clicked or selected: inserting at the insertion point
// would splice new datagrams into older lines once someone clicks in the log. Then the log follows if it is
// following: the text view keeps the newest line in view while the person has left the end in view, and
// holds still once they have scrolled away to read. Either way the selection stays on its bytes.
void TSyslogWindow::AppendLine(const char* line)
{
    if (StoreLine(fView->fTextView, line))
        fFind->LineAdded();
}

// A Find window the display would not make has said why on stderr; one whose thread cannot start is said
// here. The log goes on without it, and the next Ctrl+F tries again. F3 still finds with the last search.
void TSyslogWindow::ShowFindWindow()
{
    status_t shown = fFind->ShowFindWindow();
    if (shown != B_OK && shown != B_ERROR)
        ReportCannotOpen("the Find window", shown);
}

// A line the log has no memory for is dropped and counted, and the log stays as it was. The first line that
// fits again is preceded by one that says how many went, and why; that one also goes to stderr.
bool TSyslogWindow::StoreLine(BTextView* text, const char* line)
{
    if (fDroppedLines > 0 && !ReportDroppedLines(text)) {
        fDroppedLines++;
        return false;
    }
    if (!InsertAtEnd(text, line)) {
        fDroppedLines++;
        return false;
    }
    return true;
}

bool TSyslogWindow::ReportDroppedLines(BTextView* text)
{
    char report[160];
    snprintf(report, sizeof report, "kelvane: %lld line%s dropped: there was not enough memory to keep %s",
        (long long)fDroppedLines, fDroppedLines == 1 ? " was" : "s were", fDroppedLines == 1 ? "it" : "them");
    if (!InsertAtEnd(text, report))
        return false;
    fprintf(stderr, "%s\n", report);
    fDroppedLines = 0;
    return true;
}

// The text view takes a line whole or not at all, and always has room for the "\n" after a line it took.
bool TSyslogWindow::InsertAtEnd(BTextView* text, const char* line)
{
    int64 before = text->TextLength();
    int32 length = int32(strlen(line));
    text->Insert(text->TextLength(), line, length, nullptr);
    if (text->TextLength() != before + length)
        return false;
    text->Insert(text->TextLength(), "\n", 1, nullptr);
    return true;
}

bool TSyslogWindow::QuitRequested()
{
    fFind->Close();
    fSyslog->fReceiving = false;
    // Waits for the receive loop to notice the flag: at most one receive time-out plus the datagram in hand.
    if (fSyslog->Lock())
        fSyslog->Quit();
    fSyslog = nullptr;
    be_app->PostMessage(B_QUIT_REQUESTED);
    return true;
}
