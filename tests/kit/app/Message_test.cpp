/*
 * Checks BMessage as a plain container, with no looper or application running. Each test builds
 * its own messages on the stack, stores values under field names, changes or copies them, and
 * reads them back through the Find, Get and Count calls. A field is a name with one type and an
 * indexed list of values, so the checks cover wrong names, wrong types and wrong indexes as well
 * as good ones. Several tests compare the pointers FindString returns, because where a string is
 * stored, and for how long it stays there, is part of what callers rely on.
 */
#include <Message.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(Message, CarriesItsWhatCode)
{
    // The first character lands in the highest byte: 's' 0x73, 'y' 0x79, 's' 0x73, 'l' 0x6C.
    EXPECT_EQ(BMessage(FourCC("sysl")).what, 0x7379736Cu);
    EXPECT_EQ(BMessage().what, 0u);
    EXPECT_EQ(BMessage(FourCC("sysl")).CountNames(), 0);
}

TEST(Message, CopySharesNothingWithItsOriginal)
{
    BMessage original(FourCC("sysl"));
    original.AddString("log", "first");
    original.AddInt32("count", 1);

    BMessage copy(original);
    // Compares addresses, not text: both strings read "first" here, but each message must hold its
    // own.
    EXPECT_NE(copy.FindString("log"), original.FindString("log"));
    copy.ReplaceString("log", "changed");
    copy.ReplaceInt32("count", 2);
    copy.AddString("log", "second");
    copy.what = 0;

    EXPECT_EQ(original.what, FourCC("sysl"));
    EXPECT_STREQ(original.FindString("log"), "first");
    EXPECT_EQ(original.CountValues("log"), 1);
    EXPECT_EQ(original.GetInt32("count", 0), 1);

    // Assignment is checked apart from the copy constructor, this time by changing the source
    // afterwards.
    BMessage assigned;
    assigned = original;
    original.ReplaceString("log", "after the assignment");
    EXPECT_STREQ(assigned.FindString("log"), "first");
}

TEST(Message, ReplaceStringAndFindStringFollowTheFieldRules)
{
    struct Case {
        const char* why;
        const char* name;
        int32 index;
        status_t status;
        const char* first; // FindString("log", 0) afterwards
        const char* second; // FindString("log", 1) afterwards
    };
    const Case cases[] = {
        { "first value of an existing field", "log", 0, B_OK, "new", "two" },
        { "a later value of an existing field", "log", 1, B_OK, "one", "new" },
        { "a value past the end is not created", "log", 2, B_BAD_INDEX, "one", "two" },
        { "a negative index", "log", -1, B_BAD_INDEX, "one", "two" },
        { "a missing field is not created", "other", 0, B_NAME_NOT_FOUND, "one", "two" },
        { "a field of another type", "number", 0, B_BAD_TYPE, "one", "two" },
        { "no name", nullptr, 0, B_NAME_NOT_FOUND, "one", "two" },
    };
    // A new message for each case keeps one replacement from affecting the next.
    for (const Case& c : cases) {
        BMessage message;
        message.AddString("log", "one");
        message.AddString("log", "two");
        message.AddInt32("number", 7);

        EXPECT_EQ(message.ReplaceString(c.name, c.index, "new"), c.status) << c.why;
        EXPECT_STREQ(message.FindString("log", 0), c.first) << c.why;
        EXPECT_STREQ(message.FindString("log", 1), c.second) << c.why;
        // Still "log" and "number"; had the replacement created "other", this would be 3.
        EXPECT_EQ(message.CountNames(), 2) << c.why;
        EXPECT_EQ(message.GetInt32("number", 0), 7) << c.why;
    }
}

TEST(Message, FindStringGivesNullOrAnErrorWhenThereIsNoSuchString)
{
    BMessage message;
    message.AddString("log", "text");
    message.AddInt32("number", 7);

    EXPECT_EQ(message.FindString("missing"), nullptr);
    EXPECT_EQ(message.FindString("log", 1), nullptr);
    EXPECT_EQ(message.FindString("number"), nullptr);
    EXPECT_EQ(message.FindString(nullptr), nullptr);

    const char* found = nullptr;
    EXPECT_EQ(message.FindString("log", &found), B_OK);
    EXPECT_STREQ(found, "text");
    EXPECT_EQ(message.FindString("missing", 0, &found), B_NAME_NOT_FOUND);
    EXPECT_EQ(message.FindString("log", 3, &found), B_BAD_INDEX);
}

TEST(Message, ReplaceStringWithALengthStopsThere)
{
    BMessage message;
    message.AddString("log", "dummy");
    const char text[] = "abcdef";
    // The array goes on after the third character, so the message must end the stored string
    // itself.
    EXPECT_EQ(message.ReplaceString("log", text, 3), B_OK);
    EXPECT_STREQ(message.FindString("log"), "abc");
    EXPECT_EQ(message.ReplaceString("missing", text, 3), B_NAME_NOT_FOUND);
    EXPECT_FALSE(message.HasField("missing"));
}

// The receiver rewrites one template per datagram: once the string has held its longest text, rewriting it
// must reuse the same storage.
TEST(Message, ReplaceStringReusesTheStoredStringsRoom)
{
    BMessage message;
    message.AddString("log", "dummy");
    const std::string longest(1500, 'x');
    message.ReplaceString("log", longest.c_str());
    // Taken after the longest text is in, since growing from "dummy" to 1500 characters may move
    // the string.
    const char* storage = message.FindString("log");

    message.ReplaceString("log", "short");
    EXPECT_EQ(message.FindString("log"), storage);
    // Reads through the old pointer, which shows the new text was written in place.
    EXPECT_STREQ(storage, "short");
    // One character below the longest, so it must fit without a new allocation.
    message.ReplaceString("log", std::string(1499, 'y').c_str());
    EXPECT_EQ(message.FindString("log"), storage);
    EXPECT_EQ(strlen(storage), 1499u);
}

TEST(Message, AStringHandedOutStaysPutWhileTheMessageGrows)
{
    BMessage message;
    message.AddString("a", "short");
    message.AddString("b", "also short");
    const char* first = message.FindString("a");
    const char* second = message.FindString("b");
    for (int32 i = 0; i < 100; i++) {
        message.AddString("a", "more");
        message.AddString("b", "more");
        // The temporary name is gone after this statement, so finding "field99" later depends on
        // the message having its own copy.
        message.AddInt32(("field" + std::to_string(i)).c_str(), i);
    }
    EXPECT_EQ(message.FindString("a"), first);
    EXPECT_EQ(message.FindString("b"), second);
    EXPECT_STREQ(first, "short");
    EXPECT_STREQ(second, "also short");
    // "a" and "b" plus field0 to field99 make 102 names; "a" has its first value and 100 more, so
    // 101.
    EXPECT_EQ(message.CountNames(), 102);
    EXPECT_EQ(message.CountValues("a"), 101);
    EXPECT_STREQ(message.FindString("b", 100), "more");
    EXPECT_EQ(message.GetInt32("field99", -1), 99);

    BMessage copy(message);
    EXPECT_EQ(copy.CountNames(), 102);
    EXPECT_STREQ(copy.FindString("b", 0), "also short");
    EXPECT_EQ(copy.GetInt32("field42", -1), 42);
}

TEST(Message, TypedFieldsKeepTheirValuesAndTheirType)
{
    BMessage message;
    EXPECT_EQ(message.AddInt32("buttons", 3), B_OK);
    // Too large for 32 bits, so a value cut short on the way would show.
    EXPECT_EQ(message.AddInt64("when", 1234567890123), B_OK);
    EXPECT_EQ(message.AddFloat("width", 2.5f), B_OK);
    EXPECT_EQ(message.AddBool("flag", true), B_OK);
    EXPECT_EQ(message.AddPoint("where", BPoint(4, 5)), B_OK);
    // A name keeps the type of its first value, so a string cannot join the int32 in "buttons".
    EXPECT_EQ(message.AddString("buttons", "not a number"), B_BAD_TYPE);
    EXPECT_EQ(message.AddString(nullptr, "x"), B_BAD_VALUE);
    EXPECT_EQ(message.AddString("log", static_cast<const char*>(nullptr)), B_BAD_VALUE);

    int64 when = 0;
    BPoint where;
    bool flag = false;
    EXPECT_EQ(message.GetInt32("buttons", 0), 3);
    EXPECT_EQ(message.FindInt64("when", &when), B_OK);
    EXPECT_EQ(when, 1234567890123);
    EXPECT_EQ(message.GetFloat("width", 0), 2.5f);
    EXPECT_EQ(message.FindBool("flag", &flag), B_OK);
    EXPECT_TRUE(flag);
    EXPECT_EQ(message.FindPoint("where", &where), B_OK);
    EXPECT_EQ(where, BPoint(4, 5));

    EXPECT_EQ(message.GetInt32("missing", -1), -1);
    // "width" holds the float 2.5; asking for an int32 gives the default, not a converted 2.
    EXPECT_EQ(message.GetInt32("width", -1), -1);
    EXPECT_FALSE(message.GetBool("missing", false));
    // The three refused adds left no field behind, not even an empty "log".
    EXPECT_EQ(message.CountNames(), 5);
    message.MakeEmpty();
    EXPECT_EQ(message.CountNames(), 0);
    EXPECT_EQ(message.CountValues("buttons"), 0);
}
