#include <TextView.h>

#include <cmath>

namespace kit {

LineRange VisibleLines(BRect rect, float lineHeight, int64 lineCount)
{
    if (lineCount <= 0 || lineHeight <= 0 || !rect.IsValid() || rect.bottom < 0)
        return LineRange { 0, -1 };
    int64 first = std::max<int64>(0, int64(std::floor(rect.top / lineHeight)));
    int64 last = std::min<int64>(lineCount - 1, int64(std::floor(rect.bottom / lineHeight)));
    if (first > last)
        return LineRange { 0, -1 };
    return LineRange { first, last };
}

} // namespace kit
