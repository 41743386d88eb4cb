// The controls and the window's keys: editing a line, shortcuts, Tab, the default button, typing and
// pasting into a text field, and buttons and check boxes under the mouse. Without a display.

#include <gtest/gtest.h>

#include "HeadlessWindow.h"
#include "InputEvents.h"
#include "LineEditor.h"
#include "LooperSync.h"

#include <AppDefs.h>
#include <Button.h>
#include <CheckBox.h>
#include <Message.h>
#include <StringView.h>
#include <TextControl.h>
#include <Window.h>

#include <initializer_list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using kit::test::HeadlessWindow;
using namespace kit::test::input;

namespace {

// None of these may be 0, which the tables below use for "nothing sent". kMsgNext and kMsgBack
// each belong to two shortcuts, so a received code alone does not tell which key sent it.
enum : uint32 {
    kMsgField = FourCC("fiel"),
    kMsgChanged = FourCC("chan"),
    kMsgBox = FourCC("box "),
    kMsgOk = FourCC("ok  "),
    kMsgOther = FourCC("othr"),
    kMsgNext = FourCC("next"),
    kMsgBack = FourCC("back"),
    kMsgEscape = FourCC("esc "),
};

// The text with marks put in at byte offsets, given in increasing order.
std::string Marked(const std::string& text, std::initializer_list<std::pair<size_t, const char*>> marks)
{
    std::string marked;
    size_t from = 0;
    for (const auto& [at, mark] : marks) {
        // `from` is the end of the text already copied. Marks "[" at 1 and "]" at 2 in "abc" copy
        // "a", "b" and then the rest, giving "a[b]c". An offset smaller than the one before would
        // wrap the unsigned difference and copy the whole remainder.
        marked.append(text, from, at - from);
        marked.append(mark);
        from = at;
    }
    marked.append(text, from, std::string::npos);
    return marked;
}

// A window with a field, a check box and two buttons, that keeps the messages its controls and shortcuts
// send it.
class Panel : public BWindow {
public:
    Panel()
        : BWindow(BRect(100, 100, 399, 199), "Panel", B_FLOATING_WINDOW, 0)
    {
        fField = new BTextControl(BRect(10, 10, 289, 29), "field", "Find:", "", new BMessage(kMsgField));
        fField->SetModificationMessage(new BMessage(kMsgChanged));
        fBox = new BCheckBox(BRect(10, 40, 150, 59), "box", "Match case", new BMessage(kMsgBox));
        fStatus = new BStringView(BRect(10, 60, 150, 70), "status", "");
        fOther = new BButton(BRect(100, 70, 189, 94), "other", "Other", new BMessage(kMsgOther));
        fOk = new BButton(BRect(200, 70, 289, 94), "ok", "OK", new BMessage(kMsgOk));
        // The Tab cases expect the focus to go round in this order, passing over the string view:
        // field, box, other, ok, then field again. A view added elsewhere in the list changes what
        // they must expect.
        for (BView* view : std::initializer_list<BView*> { fField, fBox, fStatus, fOther, fOk })
            AddChild(view);
        // With OK as the default, Return in the field sends kMsgOk, while Return on the focused
        // Other button still sends kMsgOther.
        fOk->MakeDefault(true);
        AddShortcut(FunctionKeyShortcut(B_F3_KEY), 0, new BMessage(kMsgNext));
        AddShortcut('g', B_COMMAND_KEY, new BMessage(kMsgNext));
        // Registered with a small letter although the key arrives as "G" when Shift is down; the
        // key test relies on the two being matched.
        AddShortcut('g', B_COMMAND_KEY | B_SHIFT_KEY, new BMessage(kMsgBack));
        AddShortcut(B_ENTER, B_SHIFT_KEY, new BMessage(kMsgBack));
        AddShortcut(B_ESCAPE, 0, new BMessage(kMsgEscape));
    }

    // Runs on the window's thread. The messages of fSync are taken out first, since one left in
    // fReceived would upset the tests' exact counts; whatever else gets here is recorded as a
    // copy.
    void MessageReceived(BMessage* message) override
    {
        if (fSync.Handle(message))
            return;
        std::lock_guard guard(fLock);
        fReceived.push_back(*message);
    }

    // Waits until everything posted so far, and what it posted in turn, has been dispatched.
    bool Sync() { return fSync.Sync(this) && fSync.Sync(this); }

    // What arrived since the last call.
    std::vector<BMessage> Take()
    {
        std::lock_guard guard(fLock);
        std::vector<BMessage> taken;
        // Swapping under the lock hands over the list and leaves an empty one behind, so a message
        // can neither be lost between reading and clearing nor turn up again in the next case.
        taken.swap(fReceived);
        return taken;
    }

    // Quit must be called with the window locked, and it deletes the window, so the panel pointer
    // is dead afterwards. That is why the tests have no delete.
    void Close()
    {
        if (Lock())
            Quit();
    }

    // The window owns these views once they are added. The tests touch them from another thread,
    // so they hold the window's lock while doing so.
    BTextControl* fField;
    BCheckBox* fBox;
    BStringView* fStatus;
    BButton* fOther;
    BButton* fOk;

private:
    kit::test::LooperSync fSync;
    // Guards fReceived, which the window's thread fills and the test's thread empties. It is
    // separate from the window's own lock, so Take can be called without locking the window.
    std::mutex fLock;
    std::vector<BMessage> fReceived;
};

// Call with the window locked, so that the focus cannot change between the null check and the
// reading of the name. "(none)" keeps a missing focus comparable as a string.
std::string Focus(BWindow* window)
{
    return window->CurrentFocus() != nullptr ? window->CurrentFocus()->Name() : "(none)";
}

// Takes a reference so that a message built in the call, such as KeyDown("a"), can be posted;
// PostMessage wants an address, which a temporary does not offer directly.
void Post(BLooper* looper, const BMessage& message)
{
    looper->PostMessage(&message);
}

} // namespace

TEST(LineEditor, EditsOneLineOfUtf8)
{
    // Each step: an operation on the editor, then the text with the selection shown as [ ] and the caret
    // as | when nothing is selected.
    using kit::LineEditor;
    struct Step {
        const char* why;
        // A plain function pointer, so the lambdas in the table can capture nothing: whatever a
        // step needs must be in the editor already or be set by the step itself.
        void (*edit)(LineEditor&);
        const char* want;
    };
    const Step steps[] = {
        { "typing", [](LineEditor& e) { e.Insert("ge-0/0/1"); }, "ge-0/0/1|" },
        { "a character of two bytes", [](LineEditor& e) { e.Insert("é"); }, "ge-0/0/1é|" },
        { "left steps over the whole character", [](LineEditor& e) { e.MoveLeft(false, false); },
            "ge-0/0/1|é" },
        { "backspace takes one character", [](LineEditor& e) { e.Backspace(); }, "ge-0/0/|é" },
        { "delete takes the two bytes", [](LineEditor& e) { e.Delete(); }, "ge-0/0/|" },
        { "shift+left selects", [](LineEditor& e) { e.MoveLeft(true, false); }, "ge-0/0[/]" },
        { "ctrl+shift+left selects a word more", [](LineEditor& e) { e.MoveLeft(true, true); }, "ge-0/[0/]" },
        { "typing replaces the selection", [](LineEditor& e) { e.Insert("7"); }, "ge-0/7|" },
        { "a pasted line break becomes a space", [](LineEditor& e) { e.Insert("a\nb\t"); }, "ge-0/7a b |" },
        { "home", [](LineEditor& e) { e.Home(false); }, "|ge-0/7a b " },
        { "ctrl+right goes past a word", [](LineEditor& e) { e.MoveRight(false, true); }, "ge|-0/7a b " },
        { "shift+end", [](LineEditor& e) { e.End(true); }, "ge[-0/7a b ]" },
        { "right collapses to the end", [](LineEditor& e) { e.MoveRight(false, false); }, "ge-0/7a b |" },
        { "a word at an offset, as the log's double click takes it", [](LineEditor& e) { e.SelectWordAt(6); },
            "[ge-0/7a] b " },
        { "select all, then backspace",
            [](LineEditor& e) {
                e.SelectAll();
                e.Backspace();
            },
            "|" },
        { "backspace at the start does nothing", [](LineEditor& e) { e.Backspace(); }, "|" },
        { "a malformed byte counts as a character",
            [](LineEditor& e) {
                // The byte 0xff never occurs in valid UTF-8. Moving left must still step over it
                // alone and stop at offset 1, behind the "a".
                e.Insert("a\xff");
                e.MoveLeft(false, false);
            },
            "a|\xff" },
        { "a caret inside a character snaps back",
            [](LineEditor& e) {
                // "x" is byte 0 and "é" bytes 1 and 2, so offset 2 lies between the two halves of
                // "é" and the caret goes back to 1.
                e.SetText("xé");
                e.SetCaret(2, false);
            },
            "x|é" },
        { "a shift-click extends from the anchor",
            [](LineEditor& e) {
                e.SetText("ge-0/0/1 down now");
                e.SetCaret(3, false);
                e.ExtendTo(9);
            },
            "ge-[0/0/1 ]down now" },
        { "a shift-click before a double-clicked word keeps the word",
            [](LineEditor& e) {
                // Offset 11 is inside "down", bytes 9 to 13. Extending to 3 selects 3 to 13, and
                // the next two steps go on from this same word: 16 gives 9 to 16, and 10 gives 9
                // to 13 again.
                e.SelectWordAt(11);
                e.ExtendTo(3);
            },
            "ge-[0/0/1 down] now" },
        { "and then after it, the word still whole", [](LineEditor& e) { e.ExtendTo(16); },
            "ge-0/0/1 [down no]w" },
        { "inside it, the word again", [](LineEditor& e) { e.ExtendTo(10); }, "ge-0/0/1 [down] now" },
        { "after Shift+End the word is no longer kept",
            [](LineEditor& e) {
                // Shift+End moves the selection's end to 17 with the anchor at 9. Extending to 3
                // then selects 3 to 9, without "down", where a kept word would have given 3 to 13.
                e.SelectWordAt(11);
                e.End(true);
                e.ExtendTo(3);
            },
            "ge-[0/0/1 ]down now" },
        { "a word not picked by a click extends from the anchor",
            [](LineEditor& e) {
                // Moving left without Shift collapses the selection to the word's start, 9, which
                // becomes the anchor. The word is forgotten there, so the result is again 3 to 9.
                e.SelectWordAt(11);
                e.MoveLeft(false, false);
                e.End(true);
                e.ExtendTo(3);
            },
            "ge-[0/0/1 ]down now" },
    };
    // One editor serves all the steps, so a step starts from the text and selection the previous
    // one left. Inserting or moving a step changes what the later ones must expect.
    LineEditor editor;
    for (const Step& step : steps) {
        step.edit(editor);
        std::string text = editor.Text();
        std::string shown = editor.HasSelection()
            ? Marked(text, { { editor.SelectionStart(), "[" }, { editor.SelectionEnd(), "]" } })
            : Marked(text, { { editor.Caret(), "|" } });
        EXPECT_EQ(shown, step.want) << step.why;
    }
    editor.SetText("abc");
    EXPECT_EQ(editor.ColumnOf(3), 3u);
    // Offsets count bytes and columns count characters: the four bytes of "éé" are two columns,
    // column 1 starts at byte 2, and column 9, past the end, is held to offset 4.
    editor.SetText("éé");
    EXPECT_EQ(editor.ColumnOf(4), 2u);
    EXPECT_EQ(editor.OffsetAtColumn(1), 2u);
    EXPECT_EQ(editor.OffsetAtColumn(9), 4u);
}

TEST(Controls, KeysGoToShortcutsTabAndTheDefaultButtonFirst)
{
    Panel* panel = new Panel;
    panel->Show();
    ASSERT_TRUE(panel->Lock());
    panel->fField->MakeFocus(true);
    panel->Unlock();

    // Each key, then the message it sent (0 for none) and where the focus is after it.
    struct Case {
        const char* why;
        BMessage key;
        uint32 sent;
        const char* focus;
    };
    // The cases run in order on one panel, and focus, text and check box carry over. Space sends
    // kMsgBox, for instance, because the Tab before it moved the focus to the box.
    const Case cases[] = {
        { "F3", FunctionKeyDown(B_F3_KEY), kMsgNext, "field" },
        { "F4 is no shortcut", FunctionKeyDown(B_F4_KEY), 0, "field" },
        { "Ctrl+G", KeyDown("g", B_COMMAND_KEY | B_CONTROL_KEY), kMsgNext, "field" },
        { "Ctrl+Shift+G arrives as a capital", KeyDown("G", B_COMMAND_KEY | B_CONTROL_KEY | B_SHIFT_KEY),
            kMsgBack, "field" },
        { "G alone is typed", KeyDown("G", B_SHIFT_KEY), kMsgChanged, "field" },
        { "Return presses the default button", KeyDown(B_ENTER), kMsgOk, "field" },
        { "Shift+Return is a shortcut", KeyDown(B_ENTER, B_SHIFT_KEY), kMsgBack, "field" },
        { "Escape", KeyDown(B_ESCAPE), kMsgEscape, "field" },
        { "Tab to the check box", KeyDown(B_TAB), 0, "box" },
        { "Space turns it over", KeyDown(" "), kMsgBox, "box" },
        { "Tab passes over the string view", KeyDown(B_TAB), 0, "other" },
        { "Return on a button presses that one", KeyDown(B_ENTER), kMsgOther, "other" },
        { "Tab", KeyDown(B_TAB), 0, "ok" },
        { "Tab wraps to the first", KeyDown(B_TAB), 0, "field" },
        { "Shift+Tab wraps back to the last", KeyDown(B_TAB, B_SHIFT_KEY), 0, "ok" },
        { "Shift+Tab", KeyDown(B_TAB, B_SHIFT_KEY), 0, "other" },
    };
    for (const Case& c : cases) {
        panel->PostMessage(&c.key);
        // An empty list proves nothing until the key and the message it caused have both been
        // dispatched, so the wait comes before Take.
        ASSERT_TRUE(panel->Sync()) << c.why;
        std::vector<BMessage> sent = panel->Take();
        if (c.sent == 0)
            EXPECT_TRUE(sent.empty()) << c.why;
        else
            EXPECT_TRUE(sent.size() == 1 && sent[0].what == c.sent)
                << c.why << ": " << sent.size() << " sent";
        ASSERT_TRUE(panel->Lock());
        EXPECT_EQ(Focus(panel), c.focus) << c.why;
        panel->Unlock();
    }
    ASSERT_TRUE(panel->Lock());
    // Of all the keys sent while the field had the focus, the bare G alone may leave text; a
    // shortcut that was also typed would show here.
    EXPECT_STREQ(panel->fField->Text(), "G");
    EXPECT_EQ(panel->fBox->Value(), B_CONTROL_ON);
    panel->Quit();
}

TEST(Controls, TheFieldTakesTypingCopiesAndPastes)
{
    Panel* panel = new Panel;
    HeadlessWindow* backend = HeadlessWindow::Of(panel);
    panel->Show();
    ASSERT_TRUE(panel->Lock());
    panel->fField->MakeFocus(true);
    panel->Unlock();
    // The characters take one, two, three and one bytes. Backspace then removes the "x", leaving
    // "gé日" in six bytes.
    for (const char* typed : { "g", "é", "日", "x" })
        Post(panel, KeyDown(typed));
    Post(panel, KeyDown(B_BACKSPACE));
    // Ctrl+A, Ctrl+C: the clipboard holds the text, PRIMARY offers it.
    Post(panel, KeyDown("a", B_COMMAND_KEY));
    Post(panel, KeyDown("c", B_COMMAND_KEY));
    ASSERT_TRUE(panel->Sync());
    std::vector<BMessage> sent = panel->Take();
    // Four insertions and one backspace make five; selecting all and copying change no text and so
    // must add no message.
    EXPECT_EQ(sent.size(), 5u) << "one modification message per change";
    EXPECT_EQ(backend->ClipboardText(), "gé日");
    ASSERT_TRUE(panel->Lock());
    EXPECT_STREQ(panel->fField->Text(), "gé日");
    EXPECT_TRUE(backend->OwnsPrimary());
    EXPECT_EQ(backend->PastePrimary(), "gé日");

    // Ctrl+V asks the display for the clipboard; what comes back replaces the selection. A paste for a view
    // that has since lost the focus is dropped.
    panel->fField->Select(3, 6);
    panel->Unlock();
    Post(panel, KeyDown("v", B_COMMAND_KEY));
    // The display's answer is posted by hand. Bytes 3 to 6, selected above, are "日", so the pasted
    // text replaces it and follows "gé", with its line break turned into a space.
    BMessage paste(B_PASTE);
    paste.AddString("text", "-0/0/1\nnext line");
    panel->PostMessage(&paste);
    ASSERT_TRUE(panel->Sync());
    ASSERT_TRUE(panel->Lock());
    EXPECT_STREQ(panel->fField->Text(), "gé-0/0/1 next line");
    // The same paste is sent again with the focus on the check box. If it still reached the field,
    // the text would change and the check below would fail.
    panel->fBox->MakeFocus(true);
    panel->Unlock();
    panel->PostMessage(&paste);
    ASSERT_TRUE(panel->Sync());
    ASSERT_TRUE(panel->Lock());
    EXPECT_STREQ(panel->fField->Text(), "gé-0/0/1 next line");
    panel->Quit();
}

TEST(Controls, ButtonsAndCheckBoxesUnderTheMouse)
{
    Panel* panel = new Panel;
    panel->Show();
    // Each gesture: presses and releases in window coordinates, then what was sent.
    struct Case {
        const char* why;
        BPoint down;
        BPoint up;
        uint32 sent;
    };
    // OK covers 200 to 289 across and 70 to 94 down, so (242, 82) is still on it, while y 150 is
    // below the whole window, which ends at 99. The last point, at x 5, lies left of all the
    // controls.
    const Case cases[] = {
        { "a click on the button", BPoint(240, 80), BPoint(242, 82), kMsgOk },
        { "released away from it: taken back", BPoint(240, 80), BPoint(240, 150), 0 },
        { "a click on the check box's label", BPoint(60, 50), BPoint(60, 50), kMsgBox },
        { "a click beside both", BPoint(5, 95), BPoint(5, 95), 0 },
    };
    for (const Case& c : cases) {
        Post(panel, MouseDown(c.down, { .clicks = 1 }));
        // The pointer moves to the release point with the button still held, so a control can
        // notice that it was left before the release arrives.
        Post(panel, MouseMoved(c.up, B_PRIMARY_MOUSE_BUTTON));
        Post(panel, MouseUp(c.up));
        ASSERT_TRUE(panel->Sync()) << c.why;
        std::vector<BMessage> sent = panel->Take();
        if (c.sent == 0)
            EXPECT_TRUE(sent.empty()) << c.why;
        else
            EXPECT_TRUE(sent.size() == 1 && sent[0].what == c.sent) << c.why;
    }
    ASSERT_TRUE(panel->Lock());
    EXPECT_EQ(panel->fBox->Value(), B_CONTROL_ON);
    // Nothing was given the focus in this test, so "(none)" is also the state before the first
    // click.
    EXPECT_EQ(Focus(panel), "(none)") << "a button click leaves the focus where it was";
    panel->Quit();
}

TEST(Controls, AFloatingWindowBelongsOnlyToAnotherWindow)
{
    Panel* panel = new Panel;
    BWindow* document = new BWindow(BRect(0, 0, 99, 99), "Document", B_DOCUMENT_WINDOW, 0);
    EXPECT_EQ(panel->AddToSubset(document), B_OK);
    EXPECT_EQ(panel->AddToSubset(nullptr), B_BAD_VALUE);
    EXPECT_EQ(document->AddToSubset(panel), B_BAD_VALUE) << "only a floating window floats";
    // The panel goes before the window it was added to. The document is a plain BWindow without
    // the Close helper, so it is locked and quit by hand.
    panel->Close();
    if (document->Lock())
        document->Quit();
}
