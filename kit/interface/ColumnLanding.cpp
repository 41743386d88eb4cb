#include "ColumnLanding.h"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

// How far a landing looks either side for a column that starts on a whole unit: advances are a
// whole number of device pixels, so at the usual scales one in every two to five columns does.
const int64 kSnapReach = 8;

bool OnWholeUnit(int64 column, double advance)
{
    double left = double(column) * advance;
    // A float advance is off by a little, which grows with the column; far below what a pixel shows.
    return std::abs(left - std::round(left)) < 1e-2;
}

// The nearest column to `column` that starts on a whole unit and still shows [start, end), more columns
// after the range first; `column` itself when there is none within reach.
int64 Snapped(const ColumnView& view, int64 column, int64 start, int64 end)
{
    auto shows = [&](int64 candidate) {
        return candidate >= 0 && candidate <= view.maxFirst && candidate <= start
            && end <= candidate + view.columns && OnWholeUnit(candidate, view.advance);
    };
    if (OnWholeUnit(column, view.advance))
        return column;
    for (int64 distance = 1; distance <= kSnapReach; distance++) {
        for (int64 candidate : { column + distance, column - distance }) {
            if (shows(candidate))
                return candidate;
        }
    }
    return column;
}

} // namespace

std::optional<int64> LandingColumn(const ColumnView& view, int64 start, int64 end, int64 length)
{
    const int64 columns = std::max<int64>(1, view.columns);
    end = std::max(start, end);
    const int64 width = end - start;
    const int64 margin = std::clamp<int64>((columns - width) / 2, 0, kComfortColumns);
    const int64 low = std::max<int64>(0, start - margin);
    const int64 high = std::min(std::max(end, length), end + margin);
    if (low >= view.first && high <= view.first + columns)
        return std::nullopt;
    // Longer than the view with its margins: its start, the way it reads.
    int64 column = low;
    if (high - low <= columns) {
        if (high > view.first + columns)
            column = high - columns;
        if (column > view.first + columns || column < view.first - columns)
            column = (start + end) / 2 - columns / 2;
    }
    column = std::clamp<int64>(column, 0, std::max<int64>(0, view.maxFirst));
    return Snapped(view, column, start, end);
}

} // namespace kit
