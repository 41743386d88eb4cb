#pragma once

// The log-line messages a receiver sent to a stand-in for the log window (an inbox, MessageInbox.h), read as
// lines: a test waits, with a bounded time-out, for them to arrive and then looks at them.

#include <MessageInbox.h>

#include <string>
#include <vector>

struct CollectedLine {
    std::string text;
    uint32 what;
    int32 fields;
    int32 strings;
};

inline std::vector<CollectedLine> LinesOf(const std::vector<BMessage>& messages)
{
    std::vector<CollectedLine> lines;
    for (const BMessage& message : messages) {
        const char* text = message.FindString("log", 0);
        lines.push_back({ text != nullptr ? text : "(no log field)", message.what, message.CountNames(),
            message.CountValues("log") });
    }
    return lines;
}

inline std::vector<std::string> TextsOf(const std::vector<BMessage>& messages)
{
    std::vector<std::string> texts;
    for (const CollectedLine& line : LinesOf(messages))
        texts.push_back(line.text);
    return texts;
}
