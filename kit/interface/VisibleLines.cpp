/*
 * Turns a vertical span into the first and last index of the lines it touches, both included, with
 * 0 to -1 standing for none.
 */
#include <TextView.h>

#include <algorithm>
#include <cmath>

namespace kit {

LineRange VisibleLines(double top, double bottom, double lineHeight, int64 lineCount)
{
    if (lineCount <= 0 || lineHeight <= 0 || top > bottom || bottom < 0)
        return LineRange { 0, -1 };
    int64 first = std::max<int64>(0, int64(std::floor(top / lineHeight)));
    int64 last = std::min<int64>(lineCount - 1, int64(std::floor(bottom / lineHeight)));
    if (first > last)
        return LineRange { 0, -1 };
    return LineRange { first, last };
}

LineRange VisibleLines(BRect rect, float lineHeight, int64 lineCount)
{
    return VisibleLines(rect.top, rect.bottom, lineHeight, lineCount);
}

} // namespace kit
