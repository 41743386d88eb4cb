#include "MatchMarker.h"

#include <TextView.h>

#include <algorithm>
#include <cmath>

float MarkStrength(int64 matched, int64 lines)
{
    if (matched <= 0 || lines <= 0)
        return 0;
    if (matched >= lines)
        return 1;
    return float(std::sqrt(double(matched - 1) / double(lines - 1)));
}

TMatchMarker::TMatchMarker(const BTextView* text)
    : fText(text)
{
}

void TMatchMarker::MarkRows(int32 rows, std::vector<kit::ScrollBarMark>* marks)
{
    fRows.clear();
    fLines.MarkedRows(ShownLines(), rows, &fRows);
    for (const TLineBuckets::Row& row : fRows)
        marks->push_back(kit::ScrollBarMark { row.row, MarkStrength(row.matched, row.lines) });
}

// The lines the bar's extent stands for: a view that cannot be edited shows no empty line after a final
// "\n" (TextView.h).
int64 TMatchMarker::ShownLines() const
{
    int64 lines = fText->CountLines();
    if (!fText->IsEditable() && lines > 1 && fText->OffsetAt(lines - 1) == fText->TextLength())
        lines--;
    return lines;
}
