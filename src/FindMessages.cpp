#include "FindMessages.h"

BMessage TFindCommand::ToMessage() const
{
    BMessage message(MSG_FIND);
    message.AddString("text", query.text);
    message.AddBool("match case", query.matchCase);
    message.AddBool("regex", query.regex);
    message.AddInt32("direction", direction);
    return message;
}

TFindCommand TFindCommand::FromMessage(const BMessage& message)
{
    TFindCommand command;
    const char* text = message.FindString("text");
    command.query.text = text != nullptr ? text : "";
    command.query.matchCase = message.GetBool("match case", false);
    command.query.regex = message.GetBool("regex", false);
    command.direction = message.GetInt32("direction", 1);
    return command;
}

BMessage TFindResult::ToMessage() const
{
    BMessage message(MSG_FIND_RESULT);
    message.AddInt64("generation", generation);
    message.AddBool("found", found);
    if (found) {
        message.AddInt64("start", start);
        message.AddInt64("end", end);
        message.AddBool("wrapped", wrapped);
    }
    if (!error.empty())
        message.AddString("error", error);
    if (outOfMemory)
        message.AddBool("out of memory", true);
    return message;
}

TFindResult TFindResult::FromMessage(const BMessage& message)
{
    TFindResult result;
    result.generation = message.GetInt64("generation", -1);
    result.found = message.GetBool("found", false);
    result.start = message.GetInt64("start", 0);
    result.end = message.GetInt64("end", 0);
    result.wrapped = message.GetBool("wrapped", false);
    const char* error = message.FindString("error");
    result.error = error != nullptr ? error : "";
    result.outOfMemory = message.GetBool("out of memory", false);
    return result;
}

BMessage TFindCount::ToMessage() const
{
    BMessage message(MSG_FIND_COUNT);
    message.AddInt64("generation", generation);
    message.AddInt64("total", total);
    message.AddInt64("index", index);
    message.AddBool("complete", complete);
    if (outOfMemory)
        message.AddBool("out of memory", true);
    return message;
}

TFindCount TFindCount::FromMessage(const BMessage& message)
{
    TFindCount count;
    count.generation = message.GetInt64("generation", -1);
    count.total = message.GetInt64("total", 0);
    count.index = message.GetInt64("index", 0);
    count.complete = message.GetBool("complete", false);
    count.outOfMemory = message.GetBool("out of memory", false);
    return count;
}

// Each word of buckets goes as two int32 values, its low half first.
BMessage TFindMarks::ToMessage() const
{
    BMessage message(MSG_FIND_MARKS);
    message.AddInt64("generation", generation);
    message.AddInt64("lines per bucket", lines.LinesPerBucket());
    for (uint64 word : lines.Marked()) {
        message.AddInt32("marked", int32(uint32(word)));
        message.AddInt32("marked", int32(uint32(word >> 32)));
    }
    return message;
}

TFindMarks TFindMarks::FromMessage(const BMessage& message)
{
    TFindMarks marks;
    marks.generation = message.GetInt64("generation", -1);
    TLineBuckets::Words words {};
    for (int32 i = 0; i < TLineBuckets::kWords; i++) {
        int32 low = 0;
        int32 high = 0;
        if (message.FindInt32("marked", 2 * i, &low) != B_OK
            || message.FindInt32("marked", 2 * i + 1, &high) != B_OK)
            break;
        words[size_t(i)] = uint64(uint32(low)) | uint64(uint32(high)) << 32;
    }
    marks.lines = TLineBuckets(words, message.GetInt64("lines per bucket", 1));
    return marks;
}

BMessage TFindMatcher::ToMessage() const
{
    BMessage message(MSG_FIND_MATCHER);
    message.AddInt64("generation", generation);
    return message;
}

TFindMatcher TFindMatcher::FromMessage(const BMessage& message)
{
    TFindMatcher matcher;
    matcher.generation = message.GetInt64("generation", -1);
    return matcher;
}
