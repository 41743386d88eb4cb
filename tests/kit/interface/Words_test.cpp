/*
 * Runs every double-click case twice, through the bare word rule and through a text field, so that
 * the two cannot come to disagree.
 */
#include "WordCases.h"

#include "LineEditor.h"
#include "Words.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

TEST(Words, ADoubleClickTakesAnAddressAnInterfaceOrATagWithoutTheirTrailingPunctuation)
{
    for (const WordCase& c : kWordCases) {
        std::string_view line(c.line);
        auto at = [&](int64 index) { return line[size_t(index)]; };
        int64 start = kit::words::RunStart(at, 0, c.at, int64(line.size()));
        // The end is exclusive: "sshd[4041]" clicked at 6 gives 5 and 9, so four characters.
        int64 end = kit::words::RunEnd(at, c.at, int64(line.size()));
        EXPECT_EQ(line.substr(size_t(start), size_t(end - start)), c.word) << c.line << " at " << c.at;

        kit::LineEditor field;
        field.SetText(c.line);
        field.SelectWordAt(size_t(c.at));
        EXPECT_EQ(field.SelectedText(), c.word) << "in a text field: " << c.line << " at " << c.at;
    }
}
