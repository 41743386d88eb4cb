#pragma once

// BTextView: a view of text in the kit's fixed-width font, one line per "\n", never wrapped.
//
// Built for a log that only grows. The text is a document (TextDocument.h) that other views may show too;
// the view's own keeps it in fixed-size blocks, full ones packed off the window's thread (a syslog takes
// about a quarter of its size), with about four bytes a line of index; appending costs only the bytes
// appended, and a frame draws only the lines that meet the update rect, whatever the length of the text.
// Inserting anywhere but the end rewrites everything after the insertion; it is correct but meant to be
// rare. A decorator (below) may paint backgrounds behind the lines as they are drawn.
//
// Offsets are byte offsets. They are int64 throughout so that a log may grow past 2 GiB; the int32 forms
// are kept for the platform's callers and clamp at INT32_MAX.
//
// The view keeps the scroll bars that target it in step with its text: ranges, proportions and steps
// follow the text as it grows and the view as it is resized, once the view is attached to a window.
//
// Not editable (MakeEditable(false)), nothing typed changes the text but it stays selectable: a click
// places the insertion point, a drag selects (and, held past an edge, scrolls on by itself), a double click
// selects a word, a triple click a line, a shift-click extends. Ctrl+A selects all, Ctrl+C or Ctrl+Insert
// copies to the clipboard, and a selection is offered as PRIMARY. The keys move the view and select
// nothing: Up/Down a line, Page Up/Down a page less a line, Home and End (with Ctrl or without) the top or
// the end, Left/Right a column. With Shift the same keys move the caret (the end of the selection away
// from where it was begun) and extend the selection to it, as in any text view. The wheel scrolls three
// lines a notch, sideways with Shift. Not editable, the empty line after a final "\n" is not shown: scrolled
// to the end, the last line of text sits at the bottom edge.
//
// Following, for a log read while it grows: the view follows exactly while the end of the text is in view.
// Text added then scrolls it just far enough to keep the end in view, only vertically. Any move that takes
// the end out of view (wheel, scroll bar, keys, a drag that scrolls) holds the view: text added below it
// then changes nothing in it. Any move that brings the end back into view, or a vertical gesture made at the
// end, follows again. While a button is held down in the view the text stays still under the pointer even
// when following; it catches up when the button is released. Clicking and selecting never scroll, and text
// added never scrolls to the insertion point or the selection; the selection stays on its bytes.
//
// The view may say what it is doing over its text, without that ever being text (never copied, found or
// counted): while it holds and lines arrive below, a sign at the bottom of the view says how many of them
// are below the view ("1,204 new lines below"), and a click on it follows again (End does too); while the
// text is empty, a quiet hint in the middle says what it waits for. Both are drawn over the lines, which do
// not move for them.
//
// Every position is exact at any length and zoom: the view scrolls, draws, hit tests and sets its bars from
// the exact scroll offset (View.h) and line tops kept in doubles, a hundred million lines down as at the top.
// What the float API hands out (Bounds(), PointAt far down) is rounded as floats are.
//
// Appends are cheap in a run: text added at the end while the window handles messages is gathered, and the
// document takes a run of them as one insert (one notification, one selection shift, one settling), before
// anything reads the text through the view or asks its document, before the window paints, and before
// another thread gets the window's lock. Whether an append is taken is known at once, as for any insert:
// its room in the document is had when it is gathered. A view gathers only while it alone shows its
// document.
//
// Threads: as BView; once attached, only the window's thread, with the window locked.

#include <TextDocument.h>
#include <View.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct text_run_array; // styled runs are accepted and ignored: the kit has one font

namespace kit {
class TextSnapshot;
struct LineGeometry;
struct LineRange;

// Backgrounds a text view paints behind the text of a line, under the selection, as it draws that line:
// what a search highlights. A view asks only for the lines it draws, never for the whole text.
class TextDecorator {
public:
    struct Decoration {
        int64 start; // bytes of the line, from its start; past its end, its end
        int64 end;
        rgb_color background;
    };
    virtual ~TextDecorator() = default;
    // Adds the decorations of line `line`, whose bytes are `text` (without its "\n"). Called on the view's
    // window's thread while it draws: quick, and with what is at hand.
    virtual void DecorateLine(int64 line, std::string_view text, std::vector<Decoration>* decorations) = 0;
};
} // namespace kit

class BTextView : public BView, private kit::TextDocument::Observer {
public:
    BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags);
    ~BTextView() override;

    // The text the view shows (TextDocument.h): its own until another is set. Another view may show the same
    // one; each keeps its own scrolling and selection. A new document is shown from its start with nothing
    // selected, or at its end while the view follows.
    std::shared_ptr<kit::TextDocument> Document() const;
    void SetDocument(std::shared_ptr<kit::TextDocument> document);
    // Asks `decorator` for the backgrounds of each line drawn from now on (null: none); it must outlive the
    // view or be taken away first. The view is drawn again; call Invalidate when the decorations change.
    void SetDecorator(kit::TextDecorator* decorator);

    // Text whose storage cannot be had is not inserted: the text stays as it was, and TextLength tells.
    // Room for one more "\n" is always kept, so a line begun can always be ended.
    // At the insertion point (the selection's start); an empty selection then stands after the text.
    void Insert(const char* text, const text_run_array* runs = nullptr);
    void Insert(const char* text, int32 length, const text_run_array* runs = nullptr);
    // At `offset`; selection edges after it move along.
    void Insert(int32 offset, const char* text, int32 length, const text_run_array* runs = nullptr);
    void Insert(int64 offset, const char* text, int32 length, const text_run_array* runs = nullptr);
    void Delete(int64 start, int64 end);
    void Delete(); // the selection
    void SetText(const char* text);

    // The whole text as one NUL-terminated string. The blocks are copied into one buffer on the first call
    // after a change: O(text length) time, and as much memory again while the copy is kept.
    const char* Text() const;
    int64 TextLength() const;
    // Counts the line after a final "\n" too (empty, where an insertion point at the end stands).
    int64 CountLines() const;
    // The bytes of a line without its "\n"; valid until the text changes or Line is called again.
    std::string_view Line(int64 index) const;
    void GetText(int64 offset, int64 length, char* buffer) const; // NUL-terminates
    // The text as it is now, for reading on any thread while the view goes on changing (TextSnapshot.h);
    // null when the memory for it cannot be had.
    std::shared_ptr<const kit::TextSnapshot> Snapshot() const;
    int64 LineAt(int64 offset) const; // the line holding offset
    int64 OffsetAt(int64 line) const; // the offset where line starts
    int64 OffsetAt(BPoint point) const; // the offset nearest to a point in view coordinates
    BPoint PointAt(int64 offset, float* height = nullptr) const; // left-top of the character, view coords
    // The same in the window's coordinates, exact however far down (where PointAt's floats are not).
    BPoint WindowPointAt(int64 offset, float* height = nullptr) const;
    // The lines that show, wholly or in part: exact however far down (where the float Bounds() are not).
    // First 0, last -1 when none does.
    void GetVisibleLines(int64* first, int64* last) const;
    int64 LongestLineLength() const;

    void Select(int32 start, int32 end);
    void Select(int64 start, int64 end);
    void SelectAll();
    void GetSelection(int32* start, int32* end) const;
    void GetSelection(int64* start, int64* end) const;
    std::string SelectedText() const override;
    kit::TextRange SelectedRange() const override; // a snapshot's stretch: no copy of the text
    // Copies the selection to the clipboard.
    void Copy();

    void MakeEditable(bool editable = true);
    bool IsEditable() const { return fEditable; }
    void MakeSelectable(bool selectable = true);
    bool IsSelectable() const { return fSelectable; }
    // Resizable: the text rect widens to the longest line. The resize view is accepted and not used.
    void MakeResizable(bool resizable, BView* resizeView = nullptr);
    bool IsResizable() const { return fResizable; }
    void SetTextRect(BRect rect);
    BRect TextRect() const; // as wide as the longest line when resizable, as tall as the text

    // Following (above). SetFollowing(true) also scrolls to the end now; false holds the view where it is,
    // even with the end in view, until the next move that brings the end into view or a vertical gesture
    // at the end.
    bool IsFollowing() const { return fFollowing; }
    void SetFollowing(bool following);

    // The sign of new lines below (above): off until asked for.
    void SetShowsNewLines(bool shows);
    // The lines the sign counts: those that arrived since the view last followed and are below it; 0 while
    // it follows, or while the sign is off.
    int64 NewLinesBelow() const;
    // Drawn while the text is empty (above); empty or null for none.
    void SetEmptyHint(const char* hint);
    // Where the sign is drawn, relative to the bounds' left-top; invalid while it is not.
    BRect NewLinesSignFrame() const;

    // Zooming: a new size keeps the reader's place. The line at the top stays at the top and the column at
    // the left at the left; while following, the end stays in view instead.
    void SetFontSize(float size) override;

    // Scrolls as little as needed to bring the offset (or the selection's end) into view. Like every scroll,
    // a vertical one decides following by where it leaves the end.
    void ScrollToOffset(int64 offset);
    void ScrollToSelection();
    // Brings a range found elsewhere (a search's match) into view where it reads well: a few lines inside
    // the view when the view moves a little, in the middle when it moves far; never on the edge rows.
    // Sideways the same, with a few characters after it, its left edge on a character's.
    void ScrollToRange(int64 start, int64 end);
    // The same, kept clear of `covered` (window coordinates: another window over this one) where the view
    // can move to show it below or above that part, a few lines inside the view still.
    void ScrollToRange(int64 start, int64 end, BRect covered);
    float LineHeight(int32 line = 0) const;

    void ScrollTo(BPoint where) override;
    bool AcceptsFocus() const override { return fSelectable; }
    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void FrameResized(float newWidth, float newHeight) override;
    void MessageReceived(BMessage* message) override;

private:
    void ScrollAlong(orientation direction, double value) override;
    void SettleDeferredChanges() override;

    enum class Granularity { Character, Word, Line };
    static constexpr int64 kComfortLines = 3; // how far inside the view a found range is brought
    enum class KeyMove { None, LineUp, LineDown, PageUp, PageDown, Top, End, ColumnLeft, ColumnRight };

    void TextInserted(int64 offset, int64 length, int64 line) override;
    void TextErased(int64 start, int64 end, int64 line) override;
    void TextCleared() override;
    void RefreshFont();
    void InsertAt(int64 offset, const char* text, int64 length);
    // Adds an append to the run (above); false when it is not gathered, and must be inserted at once.
    bool Gather(const char* text, int64 length);
    // The document takes the run gathered so far. Reading the text takes it first (Doc), so every reader
    // sees what was appended; it does not change what the view shows until the view settles.
    void TakeRun() const;
    kit::TextDocument& Doc() const;
    void Changed(int64 firstLine);
    void AppendedAt(int64 firstLine);
    void ApplyChange(int64 firstLine);
    void DropFlatCopy();
    // Does what appending put off (AppendedAt); every entry that reads or moves the view calls it first.
    void Settle();
    void ShiftSelection(int64 offset, int64 inserted);
    void UpdateScrollBars();
    float TextWidth() const;
    float TextHeight() const;
    int64 ShownLines() const;
    void InvalidateLines(int64 first, int64 last);
    void InvalidateRange(int64 start, int64 end);
    bool SetSelection(int64 start, int64 end); // true when it changed
    int64 Caret() const;
    void DrawLine(int64 line, float left, float right);
    void Release();
    bool ClickedNewLinesSign(BPoint where);
    void ExtendDrag(BPoint pointer);
    bool AutoScrollToward(BPoint pointer);
    void ContinueAutoScroll();
    int64 CharacterAt(BPoint pointer) const;
    int64 WordStart(int64 offset) const;
    int64 WordEnd(int64 offset) const;
    void SnapToGranularity(int64 anchor, int64 offset, int64* start, int64* end) const;
    int32 CurrentKey(const char* bytes) const;
    bool HandleShortcut(int32 key, int32 modifiers);
    static KeyMove MoveOfKey(int32 key);
    static bool MovesSideways(KeyMove move);
    void ScrollByKey(KeyMove move);
    void ExtendByKey(KeyMove move);
    int64 LinesAway(int64 offset, int64 lines);
    bool InView(int64 offset) const;
    int64 EdgeInView(KeyMove move) const;
    kit::LineRange WholeLinesInView() const;
    int64 FirstColumnInView() const;
    int64 LastColumnInView() const;
    float PageHeight() const;
    bool ScrollByWheel(const BMessage* message);
    void ScrollToClamped(float x, double top);
    float RangeLeft(int64 line, int64 start, int64 end) const;
    double ClearOf(BRect covered, int64 line, int64 margin, float left, float right, double top) const;
    void DecideFollowing();
    void FollowingDecided();
    void UpdateOverlays();
    BRect SignFrame(int64 count) const;
    BRect HintFrame() const;
    void DrawOverlays(kit::DrawTarget* target);
    void KeepEndInView();
    void ExtentChanged();
    bool EndInView() const;
    float MaxScrollX() const;
    double MaxScrollY() const;
    kit::LineGeometry Lines() const;
    double LineTop(int64 line) const;
    double TextY(float viewY) const;
    int64 OffsetAtText(float x, double y) const;
    int64 OffsetAtVisible(BPoint pointer) const;

    std::shared_ptr<kit::TextDocument> fDocument;
    kit::TextDecorator* fDecorator = nullptr;
    std::vector<kit::TextDecorator::Decoration> fDecorations; // a line's, kept to draw without asking memory
    // The window's font, read once: every line placed asks for these.
    float fLineHeight = 0;
    float fAdvance = 0;
    float fAscent = 0;
    BRect fTextRect;
    int64 fSelStart = 0;
    int64 fSelEnd = 0;
    int64 fAnchor = 0; // the fixed end of a drag or shift-click
    bool fCaretAtStart = false; // the caret, the end that Shift and a move extend, is the selection's start
    Granularity fDragGranularity = Granularity::Character; // the unit the last click selected in
    bool fDragging = false;
    bool fPressed = false; // a button is down in the view: the text stays still under the pointer
    BPoint fDragPointer; // the dragging pointer, relative to the bounds' left-top (VisiblePoint)
    bigtime_t fNextAutoScroll = 0;
    bool fEditable = true;
    bool fSelectable = true;
    bool fResizable = false;
    bool fFollowing = true;
    // The column Shift+Up/Down keep to across short lines, while the caret is where they left it.
    int64 fGoalColumn = 0;
    int64 fGoalCaret = -1;
    // What each scroll bar was last set from: the extent along it, the visible size, where the text
    // starts, and the bar. Text that changes none of it (most inserts) leaves the bar alone.
    struct BarSource {
        double extent = -1;
        float visible = 0;
        float start = 0;
        const BScrollBar* bar = nullptr;
        bool operator==(const BarSource&) const = default;
    };
    BarSource fVerticalSource;
    BarSource fHorizontalSource;
    mutable std::string fFlat; // Text()'s copy, rebuilt after a change
    mutable std::string fScratch; // Line()'s copy of a line that straddles two blocks
    mutable bool fFlatValid = false;
    // What the overlays show: the sign's count and place as last invalidated, and the hint.
    bool fShowsNewLines = false;
    int64 fHeldFrom = 0; // the lines shown when the view last followed
    int64 fSignCount = 0;
    BRect fSignFrame;
    std::string fEmptyHint;
    bool fHintShown = false;
    // Text appended while the window defers view changes: the first line to draw again once settled.
    bool fChangePending = false;
    int64 fPendingFirstLine = 0;
    // The run of appends not yet in the document, and its line breaks; fTakingRun while the document takes
    // it, so that its notice only adds to what the view settles.
    mutable std::string fRun;
    mutable int64 fRunNewlines = 0;
    mutable bool fTakingRun = false;
};
