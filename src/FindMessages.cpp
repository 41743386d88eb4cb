/*
 * Packs the values of searching into BMessages and reads them back, field by field under string
 * names. A writer and its reader are tied only by those names and the types stored under them, so
 * a change to one side has to be made on the other. No reader looks at the message's code: the
 * caller must choose the reader by it. A missing field is no failure but reads as a default, which
 * lets a writer leave out what does not apply.
 */
#include "FindMessages.h"

#include <cstring>
#include <string>

namespace {

// A query goes the same way in every message that carries one.
void AddQuery(BMessage* message, const TFindQuery& query)
{
    message->AddString("text", query.text);
    message->AddBool("match case", query.matchCase);
    message->AddBool("regex", query.regex);
}

TFindQuery QueryOf(const BMessage& message)
{
    TFindQuery query;
    // Null when the field is missing, and a std::string must not be assigned from a null pointer.
    const char* text = message.FindString("text");
    query.text = text != nullptr ? text : "";
    query.matchCase = message.GetBool("match case", false);
    query.regex = message.GetBool("regex", false);
    return query;
}

} // namespace

BMessage TFindCommand::ToMessage() const
{
    BMessage message(MSG_FIND);
    AddQuery(&message, query);
    message.AddInt32("direction", direction);
    return message;
}

TFindCommand TFindCommand::FromMessage(const BMessage& message)
{
    TFindCommand command;
    command.query = QueryOf(message);
    // Without a direction the command reads as a search for the next match.
    command.direction = message.GetInt32("direction", 1);
    return command;
}

BMessage TFindResult::ToMessage() const
{
    BMessage message(MSG_FIND_RESULT);
    message.AddInt64("generation", generation);
    message.AddBool("found", found);
    // A search that found nothing sends no place; the reader then gives 0, 0 and not wrapped, so
    // `found` has to be tested before `start` and `end` are used.
    if (found) {
        message.AddInt64("start", start);
        message.AddInt64("end", end);
        message.AddBool("wrapped", wrapped);
    }
    // Left out when empty, which the reader cannot tell from an empty error: both come back as "".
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
    // Sent even when false, since a `total` still growing has to be told from a final one.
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

// The counts go as one string of eight hex digits each: one value, not thousands.
BMessage TFindMarks::ToMessage() const
{
    static const char kDigits[] = "0123456789abcdef";
    BMessage message(MSG_FIND_MARKS);
    message.AddInt64("generation", generation);
    message.AddInt64("lines per bucket", lines.LinesPerBucket());
    // Its full length from the start, so the loop below writes digits in place and small counts
    // keep their leading zeros.
    std::string counted(size_t(TLineBuckets::kBuckets) * 8, '0');
    for (size_t i = 0; i < size_t(TLineBuckets::kBuckets); i++) {
        uint32 count = lines.Counted()[i];
        // From the lowest digit, written right to left: a count of 419 (0x1a3) puts '3' at offset
        // 7 of its eight, 'a' at 6 and '1' at 5, giving "000001a3".
        for (size_t digit = 0; digit < 8; digit++)
            counted[i * 8 + 7 - digit] = kDigits[(count >> (4 * digit)) & 0xF];
    }
    message.AddString("counted", counted);
    return message;
}

TFindMarks TFindMarks::FromMessage(const BMessage& message)
{
    TFindMarks marks;
    marks.generation = message.GetInt64("generation", -1);
    TLineBuckets::Counts counts {};
    const char* counted = message.FindString("counted");
    // Any other length would shift digits into the wrong buckets or run past the string's end; the
    // counts then stay all zero.
    if (counted != nullptr && strlen(counted) == size_t(TLineBuckets::kBuckets) * 8) {
        for (size_t i = 0; i < size_t(TLineBuckets::kBuckets * 8); i++) {
            char digit = counted[i];
            // Only lower-case hex is understood, as the writer makes it; any other character
            // counts as 0.
            uint32 value = digit >= 'a' && digit <= 'f' ? uint32(digit - 'a' + 10)
                : digit >= '0' && digit <= '9'          ? uint32(digit - '0')
                                                        : 0;
            // The highest digit comes first, so each one moves the earlier ones up four bits:
            // "000001a3" goes 1, 26, 419.
            counts[i / 8] = counts[i / 8] << 4 | value;
        }
    }
    marks.lines = TLineBuckets(counts, message.GetInt64("lines per bucket", 1));
    return marks;
}

BMessage TFindMatcher::ToMessage() const
{
    BMessage message(MSG_FIND_MATCHER);
    // Only the number travels; the matcher itself is fetched from the finder.
    message.AddInt64("generation", generation);
    return message;
}

TFindMatcher TFindMatcher::FromMessage(const BMessage& message)
{
    TFindMatcher matcher;
    matcher.generation = message.GetInt64("generation", -1);
    return matcher;
}

BMessage TShowMatches::ToMessage() const
{
    BMessage message(MSG_SHOW_MATCHES);
    AddQuery(&message, query);
    return message;
}

TShowMatches TShowMatches::FromMessage(const BMessage& message)
{
    return TShowMatches { QueryOf(message) };
}

BMessage TMatchesTextWanted::ToMessage() const
{
    BMessage message(MSG_MATCHES_TEXT_WANTED);
    message.AddInt64("length", length);
    return message;
}

TMatchesTextWanted TMatchesTextWanted::FromMessage(const BMessage& message)
{
    return TMatchesTextWanted { message.GetInt64("length", 0) };
}

BMessage TMatchesClose::ToMessage() const
{
    BMessage message(MSG_MATCHES_CLOSE);
    message.AddInt64("window", window);
    return message;
}

TMatchesClose TMatchesClose::FromMessage(const BMessage& message)
{
    return TMatchesClose { message.GetInt64("window", -1) };
}

BMessage TLogLine::ToMessage() const
{
    BMessage message(MSG_SHOW_LOG_LINE);
    message.AddInt64("start", start);
    message.AddInt64("end", end);
    return message;
}

TLogLine TLogLine::FromMessage(const BMessage& message)
{
    // Filled by position: reordering the members of TLogLine would swap the two offsets without a
    // compile error.
    return TLogLine { message.GetInt64("start", 0), message.GetInt64("end", 0) };
}
