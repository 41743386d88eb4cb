#include "RecordingTarget.h"
#include "ViewAccess.h"

#include <LineMap.h>
#include <Look.h>
#include <TextView.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Default font metrics before a window: lines 13 pixels high, characters 7 wide.
const float kLineHeight = 13;
const float kAdvance = 7;

BTextView* NewTextView(BRect frame = BRect(0, 0, 316, 126))
{
    auto* view = new BTextView(frame, "text", frame.OffsetToCopy(B_ORIGIN), B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    view->MakeEditable(false);
    return view;
}

void AppendLines(BTextView* view, int64 count, const std::string& prefix = "line ")
{
    for (int64 i = 0; i < count; i++) {
        std::string line = prefix + std::to_string(i) + "\n";
        view->Insert(view->TextLength(), line.c_str(), int32(line.size()));
    }
}

} // namespace

TEST(TextView, StartsEmptyWithOneLine)
{
    std::unique_ptr<BTextView> view(NewTextView());
    EXPECT_EQ(view->TextLength(), 0);
    EXPECT_EQ(view->CountLines(), 1);
    EXPECT_STREQ(view->Text(), "");
    EXPECT_FALSE(view->IsEditable());
}

TEST(TextView, AppendedLinesAreCountedAndReadBack)
{
    std::unique_ptr<BTextView> view(NewTextView());
    AppendLines(view.get(), 100000);
    EXPECT_EQ(view->CountLines(), 100001); // the empty line after the last "\n"
    EXPECT_EQ(view->Line(0), "line 0");
    EXPECT_EQ(view->Line(99999), "line 99999");
    EXPECT_EQ(view->Line(100000), "");
    EXPECT_EQ(view->Line(100001), "");
    EXPECT_EQ(view->LongestLineLength(), 10);
    int64 offset = view->OffsetAt(int64(12345));
    EXPECT_EQ(view->LineAt(offset), 12345);
    EXPECT_EQ(view->LineAt(offset - 1), 12344); // its "\n" belongs to the line before
    EXPECT_EQ(std::string(view->Text(), 7), "line 0\n");
}

TEST(TextView, LinesStraddlingStorageBlocksReadWhole)
{
    std::unique_ptr<BTextView> view(NewTextView());
    const std::string line(999, 'x'); // 1000 bytes with its "\n": lines cross each 1 MiB boundary
    for (int i = 0; i < 3000; i++) {
        view->Insert(view->TextLength(), line.c_str(), int32(line.size()));
        view->Insert(view->TextLength(), "\n", 1);
    }
    for (int64 i = 0; i < 3000; i++)
        ASSERT_EQ(view->Line(i), line) << i;
    char buffer[8];
    view->GetText((1 << 20) - 3, 6, buffer);
    EXPECT_EQ(std::string(buffer), std::string(view->Text() + (1 << 20) - 3, 6));
}

TEST(TextView, InsertsAtTheInsertionPointWhichThenStandsAfter)
{
    std::unique_ptr<BTextView> view(NewTextView());
    view->Insert("first");
    view->Insert("\n", 1);
    view->Insert("second\n");
    EXPECT_STREQ(view->Text(), "first\nsecond\n");
    int64 start, end;
    view->GetSelection(&start, &end);
    EXPECT_EQ(start, view->TextLength());
    EXPECT_EQ(end, view->TextLength());
}

TEST(TextView, InsertInTheMiddleKeepsLinesAndSelectionRight)
{
    std::unique_ptr<BTextView> view(NewTextView());
    view->SetText("alpha\ngamma\n");
    view->Select(int32(6), int32(11)); // "gamma"
    view->Insert(int32(6), "beta\n", 5);
    EXPECT_STREQ(view->Text(), "alpha\nbeta\ngamma\n");
    EXPECT_EQ(view->CountLines(), 4);
    EXPECT_EQ(view->Line(1), "beta");
    EXPECT_EQ(view->Line(2), "gamma");
    EXPECT_EQ(view->SelectedText(), "gamma");

    view->Insert(int32(0), "a very long first line\n", 23);
    EXPECT_EQ(view->LongestLineLength(), 22);
    EXPECT_EQ(view->SelectedText(), "gamma");

    view->Delete(0, 23);
    EXPECT_STREQ(view->Text(), "alpha\nbeta\ngamma\n");
    EXPECT_EQ(view->LongestLineLength(), 5);
    EXPECT_EQ(view->SelectedText(), "gamma");
}

TEST(TextView, SelectionRules)
{
    struct Case {
        const char* why;
        int64 start, end, wantStart, wantEnd;
    };
    const Case cases[] = {
        { "ordinary", 2, 5, 2, 5 },
        { "reversed ends are swapped", 5, 2, 2, 5 },
        { "clamped to the text", -4, 400, 0, 12 },
        { "empty is the insertion point", 7, 7, 7, 7 },
    };
    for (const Case& c : cases) {
        std::unique_ptr<BTextView> view(NewTextView());
        view->SetText("alpha\ngamma\n");
        view->Select(c.start, c.end);
        int64 start, end;
        view->GetSelection(&start, &end);
        EXPECT_EQ(start, c.wantStart) << c.why;
        EXPECT_EQ(end, c.wantEnd) << c.why;
    }
}

TEST(TextView, TextAddedAfterASelectionDoesNotJoinIt)
{
    std::unique_ptr<BTextView> view(NewTextView());
    view->SetText("one\ntwo\n");
    view->Select(int64(0), int64(8));
    view->Insert(int64(8), "three\n", 6);
    EXPECT_EQ(view->SelectedText(), "one\ntwo\n");
    view->SelectAll();
    EXPECT_EQ(view->SelectedText(), "one\ntwo\nthree\n");
}

TEST(TextView, PointsAndOffsetsMapBothWays)
{
    std::unique_ptr<BTextView> view(NewTextView());
    view->SetText("abc\ndefgh\n");
    EXPECT_EQ(view->PointAt(6), BPoint(2 * kAdvance, kLineHeight));
    EXPECT_EQ(view->OffsetAt(BPoint(2 * kAdvance + 1, kLineHeight + 3)), 6);
    EXPECT_EQ(view->OffsetAt(BPoint(500, 0)), 3); // past the end of a line: its end
    EXPECT_EQ(view->OffsetAt(BPoint(-5, 5000)), 10); // below the text: the last line
}

TEST(TextView, DrawsOnlyTheVisibleLinesOfALongLog)
{
    std::unique_ptr<BTextView> view(NewTextView());
    AppendLines(view.get(), 200000);
    view->ScrollTo(BPoint(0, 100000 * kLineHeight));

    RecordingTarget target;
    kit::ViewAccess::DrawTree(view.get(), &target, view->Frame());
    ASSERT_EQ(target.strings.size(), 10u); // 127 pixels: lines 100000 to 100009
    EXPECT_EQ(target.strings.front().text, "line 100000");
    EXPECT_EQ(target.strings.front().where, BPoint(0, 10)); // baseline at the ascent, window coordinates
    EXPECT_EQ(target.strings.back().text, "line 100009");
}

TEST(TextView, DrawsOnlyTheColumnsInTheUpdate)
{
    std::unique_ptr<BTextView> view(NewTextView(BRect(0, 0, 699, 99)));
    std::string line(1500, 'y');
    line[50] = 'Z';
    view->Insert(line.c_str());
    RecordingTarget target;
    kit::ViewAccess::DrawTree(
        view.get(), &target, BRect(50 * kAdvance, 0, 50 * kAdvance + 2 * kAdvance - 1, 12));
    ASSERT_EQ(target.strings.size(), 1u);
    EXPECT_LE(target.strings[0].text.size(), 5u);
    EXPECT_EQ(target.strings[0].text[0], 'Z');
    EXPECT_EQ(target.strings[0].where.x, 50 * kAdvance);
}

TEST(TextView, HighlightsTheSelection)
{
    std::unique_ptr<BTextView> view(NewTextView());
    view->SetText("abc\ndefgh\n");
    view->Select(int64(1), int64(6)); // "bc\nde"
    RecordingTarget target;
    kit::ViewAccess::DrawTree(view.get(), &target, view->Frame());
    auto has = [&](BRect rect) {
        return std::find(target.fills.begin(), target.fills.end(), rect) != target.fills.end();
    };
    EXPECT_TRUE(has(BRect(kAdvance, 0, 4 * kAdvance - 1, kLineHeight - 1))) << "b, c and the newline";
    EXPECT_TRUE(has(BRect(0, kLineHeight, 2 * kAdvance - 1, 2 * kLineHeight - 1))) << "d and e";
}

TEST(TextView, ResizableTextWidensToTheLongestLine)
{
    std::unique_ptr<BTextView> view(NewTextView());
    view->MakeResizable(true);
    view->Insert(std::string(100, 'w').c_str());
    EXPECT_EQ(view->TextRect().Width() + 1, 101 * kAdvance); // and room for a caret after it
    view->MakeResizable(false);
    EXPECT_EQ(view->TextRect().Width(), 316);
}

TEST(TextView, ScrollToSelectionMovesAsLittleAsNeeded)
{
    std::unique_ptr<BTextView> view(NewTextView());
    AppendLines(view.get(), 100);
    view->Select(int64(0), int64(0));
    view->ScrollToSelection();
    EXPECT_EQ(view->Bounds().top, 0);
    view->Select(view->TextLength(), view->TextLength());
    view->ScrollToSelection(); // on the empty line after the last "\n", as far as the end goes
    EXPECT_EQ(view->Bounds().bottom, 100 * kLineHeight - 1);

    view->Select(int64(view->OffsetAt(int64(95))), int64(view->OffsetAt(int64(95))));
    float top = view->Bounds().top;
    view->ScrollToSelection(); // already in view
    EXPECT_EQ(view->Bounds().top, top);

    view->Select(int64(0), int64(0));
    view->ScrollToSelection();
    EXPECT_EQ(view->Bounds().top, 0);
}

// Three million lines are 39 million pixels, where a float can only count in fours: the lines must
// still land on their own pixel rows, 13 apart, and the view must still be drawn down to its bottom edge
// (at this length its float bounds lose two rows there).
TEST(TextView, FarDownALongLogLinesStayOnTheirRows)
{
    std::unique_ptr<BTextView> view(NewTextView());
    const int64 lines = 3000002;
    std::string text;
    for (int64 i = 0; i < lines; i++)
        text += std::to_string(i) + "\n";
    view->Insert(text.c_str(), int32(text.size()));
    view->ScrollToSelection(); // to the end

    RecordingTarget target;
    kit::ViewAccess::DrawTree(view.get(), &target, view->Frame());
    ASSERT_FALSE(target.clips.empty());
    EXPECT_EQ(target.clips.front(), view->Frame());
    ASSERT_GE(target.strings.size(), 9u);
    for (size_t i = 1; i < target.strings.size(); i++)
        EXPECT_EQ(target.strings[i].where.y - target.strings[i - 1].where.y, kLineHeight) << i;
    // The last line sits on the bottom row (the empty one after its "\n" is not shown).
    EXPECT_EQ(target.strings.back().text, std::to_string(lines - 1));
    EXPECT_EQ(target.strings.back().where.y, 127 - kLineHeight + 10);
    EXPECT_EQ(
        view->OffsetAt(BPoint(0, view->Bounds().top + 127 - kLineHeight + 1)), view->OffsetAt(lines - 1));
}

// A match found by a search is brought three lines inside the view when the view moves a little, and to the
// middle when it moves far; one already comfortably in view leaves the view alone.
TEST(TextView, AFoundRangeIsScrolledToWhereItReadsWell)
{
    struct Case {
        const char* why;
        int64 top; // the line at the top before, the view showing nine lines whole and a part of the tenth
        int64 line; // the match's
        double wantTop; // the view's top after, in units
    };
    const double kCentred = (2 * 600 + 1) * kLineHeight / 2 - 127.0 / 2;
    const Case cases[] = {
        { "comfortably in view", 100, 104, 100 * kLineHeight },
        { "on the bottom row", 100, 109, (109 + 4) * kLineHeight - 127 },
        { "just below the view", 100, 111, (111 + 4) * kLineHeight - 127 },
        { "on the top row", 100, 100, 97 * kLineHeight },
        { "just above the view", 100, 98, 95 * kLineHeight },
        { "far below: the middle", 100, 600, std::round(kCentred) },
        { "far above: the middle", 900, 600, std::round(kCentred) },
    };
    for (const Case& c : cases) {
        std::unique_ptr<BTextView> view(NewTextView());
        AppendLines(view.get(), 1000);
        view->ScrollTo(BPoint(0, float(c.top * kLineHeight)));
        int64 start = view->OffsetAt(c.line) + 2;
        view->ScrollToRange(start, start + 3);
        EXPECT_EQ(view->Bounds().top, float(c.wantTop)) << c.why;
    }
}

// Sideways, a found range comes in with eight columns of its line after it, or to the middle of the view
// when the view has far to go, the view's left edge on a column's; one in view with room after it leaves the
// view alone.
TEST(TextView, AFoundRangeLandsSidewaysOnAColumnWithItsLineAfterIt)
{
    struct Case {
        const char* why;
        int64 before; // columns of the line before the range
        float left; // where the view's left edge is before, in columns
        bool stays;
        bool centred;
    };
    const Case cases[] = {
        { "in view with room after it", 10, 0, true, false },
        { "a little right", 50, 0, false, false },
        { "far right", 300, 0, false, true },
        { "between columns, a little left", 40, 49.5f, false, false },
    };
    for (const Case& c : cases) {
        std::unique_ptr<BTextView> view(NewTextView());
        view->MakeResizable(true);
        std::string line = std::string(size_t(c.before), 'M') + "NEEDLE" + std::string(200, 'M') + "\n";
        view->Insert(int64(0), line.c_str(), int32(line.size()));
        const float advance = view->CharWidth();
        const int64 columns = int64(std::floor(317 / advance));
        view->ScrollTo(BPoint(c.left * advance, 0));
        view->ScrollToRange(c.before, c.before + 6);
        float left = view->Bounds().left;
        if (c.stays) {
            EXPECT_EQ(left, c.left * advance) << c.why;
            continue;
        }
        float column = left / advance;
        EXPECT_EQ(column, std::round(column)) << c.why << ": the left edge is " << left;
        int64 first = int64(std::round(column));
        if (c.centred)
            EXPECT_EQ(first, c.before + 3 - columns / 2) << c.why;
        else if (float(c.before) >= c.left)
            EXPECT_EQ(first + columns, c.before + 6 + 8) << c.why << ": eight columns after it";
        else
            EXPECT_EQ(first, c.before - 8) << c.why << ": eight columns before it";
    }
}

// Under another window (the Find window over the log's text), a found range goes a line below or above it,
// still a few lines inside the view; where neither can be, it goes where it would have without.
TEST(TextView, AFoundRangeIsKeptClearOfAWindowOverTheView)
{
    struct Case {
        const char* why;
        int64 top; // the line at the top before
        int64 line; // the match's
        BRect covered; // in the window's coordinates, which are the view's here
        bool clear; // whether it can be kept clear; else where it goes without `covered`
    };
    const BRect kTop(0, 0, 316, 50);
    const BRect kBottom(0, 70, 316, 126);
    const Case cases[] = {
        { "in view below the window: left alone", 100, 104, kTop, true },
        { "under the window: below it", 100, 101, kTop, true },
        { "just above the view, which brings it under: below", 100, 98, kTop, true },
        { "far below: the middle is clear already", 100, 600, kTop, true },
        { "just below the view, under a window at the bottom: above it", 100, 111, kBottom, true },
        { "near the log's start, which cannot move down: as without", 0, 1, BRect(0, 0, 316, 100), false },
        { "the whole view covered: as without", 100, 102, BRect(0, 0, 316, 126), false },
    };
    for (const Case& c : cases) {
        std::unique_ptr<BTextView> plain(NewTextView());
        std::unique_ptr<BTextView> view(NewTextView());
        for (BTextView* v : { plain.get(), view.get() }) {
            AppendLines(v, 1000);
            v->ScrollTo(BPoint(0, float(c.top * kLineHeight)));
        }
        int64 start = view->OffsetAt(c.line);
        plain->ScrollToRange(start, start + 3);
        view->ScrollToRange(start, start + 3, c.covered);
        float row = view->PointAt(start).y - view->Bounds().top;
        if (c.clear) {
            EXPECT_TRUE(row > c.covered.bottom || row + kLineHeight - 1 < c.covered.top)
                << c.why << ": " << row;
            EXPECT_GE(row, 3 * kLineHeight) << c.why;
            EXPECT_LE(row + 4 * kLineHeight, 127) << c.why;
        } else {
            EXPECT_EQ(view->Bounds().top, plain->Bounds().top) << c.why;
        }
    }
}

// Two views of one document: a change through either, or to the document, reaches both, and each keeps its
// own selection, which stays on its bytes.
TEST(TextView, ViewsOfOneDocumentEachKeepTheirOwnSelection)
{
    std::unique_ptr<BTextView> first(NewTextView());
    std::unique_ptr<BTextView> second(NewTextView());
    first->SetText("alpha\nbeta\n");
    second->SetDocument(first->Document());
    EXPECT_STREQ(second->Text(), "alpha\nbeta\n");

    first->Select(int64(0), int64(5)); // "alpha"
    second->Select(int64(6), int64(10)); // "beta"
    first->Insert(int64(0), "new ", 4);
    EXPECT_STREQ(second->Text(), "new alpha\nbeta\n");
    EXPECT_EQ(first->SelectedText(), "alpha");
    EXPECT_EQ(second->SelectedText(), "beta");

    std::shared_ptr<kit::TextDocument> document = first->Document();
    document->Insert(document->Length(), "gamma\n", 6);
    EXPECT_EQ(first->CountLines(), 4);
    EXPECT_EQ(second->Line(2), "gamma");
    second->Delete(int64(0), int64(4));
    EXPECT_STREQ(first->Text(), "alpha\nbeta\ngamma\n");
    EXPECT_EQ(first->SelectedText(), "alpha");

    second.reset(); // a view gone no longer hears
    document->Insert(0, "x", 1);
    EXPECT_EQ(first->SelectedText(), "alpha");
}

// A view can show a line map over another text: its lines, each with its "\n", copied as the log has them.
TEST(TextView, ShowsALineMapOfAnotherText)
{
    std::unique_ptr<BTextView> log(NewTextView());
    AppendLines(log.get(), 100);
    auto map = std::make_shared<kit::LineMap>(log->Snapshot());
    for (int64 line = 7; line < 100; line += 10)
        map->AddLine(log->OffsetAt(line), log->OffsetAt(line + 1) - 1);
    std::unique_ptr<BTextView> matches(NewTextView());
    matches->SetDocument(map);
    EXPECT_EQ(matches->CountLines(), 11);
    EXPECT_EQ(matches->Line(0), "line 7");
    EXPECT_EQ(matches->Line(9), "line 97");
    matches->SelectAll();
    EXPECT_EQ(matches->SelectedRange().ToString(), matches->SelectedText());
    EXPECT_EQ(matches->SelectedText().substr(0, 16), "line 7\nline 17\nl");

    RecordingTarget target;
    kit::ViewAccess::DrawTree(matches.get(), &target, matches->Frame());
    ASSERT_FALSE(target.strings.empty());
    EXPECT_EQ(target.strings.front().text, "line 7");
}

// The decorator is asked for the lines drawn only, and what it gives is painted behind the selection.
TEST(TextView, DecorationsArePaintedForTheLinesDrawnUnderTheSelection)
{
    class Marker : public kit::TextDecorator {
    public:
        void DecorateLine(int64 line, std::string_view text, std::vector<Decoration>* decorations) override
        {
            asked.push_back(line);
            size_t at = text.find("5");
            if (at != std::string_view::npos)
                decorations->push_back(Decoration { int64(at), int64(at) + 1, kit::look::kHighlight });
        }
        std::vector<int64> asked;
    };
    std::unique_ptr<BTextView> view(NewTextView());
    AppendLines(view.get(), 100000);
    view->ScrollTo(BPoint(0, 50000 * kLineHeight));
    Marker marker;
    view->SetDecorator(&marker);
    view->Select(view->OffsetAt(int64(50005)), view->OffsetAt(int64(50006)));

    RecordingTarget target;
    kit::ViewAccess::DrawTree(view.get(), &target, view->Frame());
    ASSERT_EQ(marker.asked.size(), 10u) << "the ten lines in view, no other";
    EXPECT_EQ(marker.asked.front(), 50000);
    // On line 50005 ("line 50005") the 5s: the decoration, then the selection over the whole line.
    float row = 5 * kLineHeight;
    BRect highlight(5 * kAdvance, row, 6 * kAdvance - 1, row + kLineHeight - 1);
    auto painted = [&](BRect rect, rgb_color color) {
        for (size_t i = 0; i < target.fills.size(); i++) {
            if (target.fills[i] == rect && target.fillColors[i] == color)
                return int(i);
        }
        return -1;
    };
    int decoration = painted(highlight, kit::look::kHighlight);
    int selection = painted(BRect(0, row, 11 * kAdvance - 1, row + kLineHeight - 1), kit::look::kSelection);
    ASSERT_GE(decoration, 0);
    ASSERT_GE(selection, 0);
    EXPECT_LT(decoration, selection);
    view->SetDecorator(nullptr);
}
