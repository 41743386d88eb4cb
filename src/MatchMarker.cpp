#include "MatchMarker.h"

#include <TextView.h>

TMatchMarker::TMatchMarker(const BTextView* text)
    : fText(text)
{
}

void TMatchMarker::MarkedRows(int32 rows, std::vector<int32>* marked)
{
    fLines.MarkedRows(ShownLines(), rows, marked);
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
