#include "Highlighter.h"

#include <Look.h>

#include <new>

THighlighter::THighlighter(const TFindQuery& query)
    : fMatcher(query)
{
}

// Matching may find no memory at all (std::bad_alloc): the line is then drawn without its highlights rather
// than the frame lost.
void THighlighter::DecorateLine(int64, std::string_view text, std::vector<Decoration>* decorations)
{
    if (!fMatcher.IsValid())
        return;
    try {
        size_t start = 0;
        size_t end = 0;
        for (size_t from = 0; from <= text.size() && fMatcher.FindFirst(text, from, &start, &end); from = end)
            decorations->push_back(Decoration { int64(start), int64(end), kit::look::kHighlight });
    } catch (const std::bad_alloc&) {
    }
}
