#pragma once

#include "Matcher.h"

#include <TextView.h>

#include <memory>

// Paints every match of a query in the lines a text view draws, behind the text and under the selection, in
// the kit's warm highlight: while the Find window is open, the log shows each match in view at a glance.
//
// Only the lines drawn are matched, as they are drawn.
//
// Threads: the window's thread of the view it decorates, while it draws.
class THighlighter : public kit::TextDecorator {
public:
    // Nothing is highlighted for an invalid query.
    explicit THighlighter(const TFindQuery& query);

    const TFindQuery& Query() const { return fMatcher.Query(); }
    bool IsValid() const { return fMatcher.IsValid(); }

    void DecorateLine(int64 line, std::string_view text, std::vector<Decoration>* decorations) override;

private:
    TMatcher fMatcher;
};
