#include "WrapText.h"

namespace {

bool StartsCharacter(std::string_view text, size_t at)
{
    return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

// Where the line that begins at `from` ends: before the last run of spaces that leaves it narrow enough, else
// after the last whole character that does (one at least, so that every line takes something).
size_t LineEnd(
    std::string_view text, size_t from, float width, const std::function<float(std::string_view)>& measure)
{
    size_t lastSpace = std::string_view::npos;
    size_t fits = from;
    for (size_t at = from + 1; at <= text.size(); at++) {
        if (!StartsCharacter(text, at))
            continue;
        if (measure(text.substr(from, at - from)) > width)
            break;
        fits = at;
        if (at < text.size() && text[at] == ' ' && text[at - 1] != ' ')
            lastSpace = at;
    }
    if (fits == text.size())
        return fits;
    if (lastSpace != std::string_view::npos)
        return lastSpace;
    if (fits > from)
        return fits;
    size_t next = from + 1;
    while (!StartsCharacter(text, next))
        next++;
    return next;
}

} // namespace

std::string WrapText(
    std::string_view text, float width, const std::function<float(std::string_view)>& measure)
{
    std::string wrapped;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = LineEnd(text, from, width, measure);
        if (!wrapped.empty())
            wrapped += '\n';
        wrapped.append(text.substr(from, end - from));
        from = end;
        while (from < text.size() && text[from] == ' ')
            from++;
    }
    return wrapped;
}
