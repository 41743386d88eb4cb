/*
 * Converts between vertical positions and line indexes for lines of equal height stacked down from
 * an origin, and works out how far such text can scroll.
 */
#include "LineGeometry.h"

#include <algorithm>
#include <cmath>

namespace kit {

int64 LineGeometry::LineAt(double y) const
{
    if (lineHeight <= 0)
        return 0;
    // Far enough either way for any text; keeps the conversion below defined for any y.
    const double kFarthest = 1e15;
    // The division is rounded, so a y at a line's very edge can come out one line off; the
    // comparisons with Top put that right.
    int64 line = int64(std::clamp(std::floor((y - origin) / lineHeight), -kFarthest, kFarthest));
    if (Top(line + 1) <= y)
        line++;
    else if (Top(line) > y)
        line--;
    return line;
}

LineRange LineGeometry::Meeting(double top, double end, int64 lineCount) const
{
    if (lineCount <= 0 || lineHeight <= 0 || end <= top || end <= origin)
        return LineRange { 0, -1 };
    int64 first = std::max<int64>(0, LineAt(top));
    int64 last = LineAt(end);
    if (Top(last) >= end)
        last--;
    last = std::min(last, lineCount - 1);
    if (first > last)
        return LineRange { 0, -1 };
    return LineRange { first, last };
}

double LineGeometry::MaxScrollTop(int64 lineCount, double visibleHeight) const
{
    return std::max(0.0, std::ceil(Top(lineCount) - visibleHeight));
}

LineRange VisibleLines(BRect rect, float lineHeight, int64 lineCount)
{
    return LineGeometry { 0, lineHeight }.Meeting(rect.top, double(rect.bottom) + 1, lineCount);
}

} // namespace kit
