/*
 * Keeps values under names, each name with one type and one or more values, the first field and
 * the first value of a field held directly and later ones in a `more` list. Writers go through
 * Add, which finds or makes the field and returns the new value to fill in; readers and replacers
 * go through Find, which checks name, type and index in that order. Both report failure as a
 * status beside a null pointer. Assignment overwrites a message in place, which the looper's queue
 * uses to recycle old ones.
 */
#include <Message.h>

#include <cstring>
#include <new>
#include <utility>

BMessage::BMessage(uint32 what)
    : what(what)
{
}

// Equal parts are only read, so copying over a message of the same shape leaves its code, names,
// types and counts unwritten.
template <typename T> static void AssignIfDifferent(T& to, const T& from)
{
    if (!(to == from))
        to = from;
}

// A value's text is copied without looking at what it replaces: a queue's place taken by the next line always
// holds another line, and comparing first would read both texts only to write one anyway. Assigning keeps
// the string's storage when it is large enough.
void BMessage::AssignValue(Value& to, const Value& from)
{
    to.string = from.string;
    // Only the bytes of `integer` are copied, so floats and points survive a copy only as long as
    // they lie within those bytes. A new kind of value that is larger needs this step changed too.
    if (memcmp(&to.integer, &from.integer, sizeof to.integer) != 0)
        memcpy(&to.integer, &from.integer, sizeof to.integer);
}

void BMessage::AssignField(Field& to, const Field& from)
{
    AssignIfDifferent(to.name, from.name);
    AssignIfDifferent(to.type, from.type);
    AssignIfDifferent(to.count, from.count);
    AssignValue(to.first, from.first);
    to.more = from.more;
}

BMessage& BMessage::operator=(const BMessage& other)
{
    if (this == &other)
        return *this;
    AssignIfDifferent(what, other.what);
    AssignIfDifferent(fCount, other.fCount);
    AssignField(fFirst, other.fFirst);
    fMore = other.fMore;
    return *this;
}

// Looks at the first value of the first field whatever its type; a field without text gives length
// 0. MessageRing keeps the pointer merely as a prefetch hint, since the next assignment may move
// the text.
const char* BMessage::TextStorage(size_t* length) const
{
    *length = fCount > 0 ? fFirst.first.string.size() : 0;
    return fCount > 0 ? fFirst.first.string.data() : nullptr;
}

BMessage::Field* BMessage::FindField(const char* name)
{
    // Casting const away is sound here because this overload runs on a message that isn't const.
    return const_cast<Field*>(std::as_const(*this).FindField(name));
}

// A linear search by exact name. Add searches before it appends, so a name stands in one field at
// most.
const BMessage::Field* BMessage::FindField(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (int32 index = 0; index < fCount; index++) {
        const Field& field = FieldAt(index);
        if (field.name == name)
            return &field;
    }
    return nullptr;
}

// `what` stays as it was. Resetting the first field matters as much as the count, because Add
// reuses that field and looks at its own count to place the value.
void BMessage::MakeEmpty()
{
    fCount = 0;
    fFirst = Field();
    fMore.Clear();
}

int32 BMessage::CountValues(const char* name) const
{
    const Field* field = FindField(name);
    return field ? field->count : 0;
}

// Adding to a name already there appends a value: the second call for "x" finds count 1, takes a
// place in `more` and leaves count 2, so the new value has index 1. A different type is refused
// with the field unchanged.
BMessage::Value* BMessage::Add(const char* name, type_code type, status_t* status)
{
    if (name == nullptr) {
        *status = B_BAD_VALUE;
        return nullptr;
    }
    Field* field = FindField(name);
    if (field == nullptr) {
        // Chosen while fCount is still the old number: 0 means the built-in first field is free.
        field = fCount == 0 ? &fFirst : &fMore.Append();
        fCount++;
        field->name = name;
        field->type = type;
    } else if (field->type != type) {
        *status = B_BAD_TYPE;
        return nullptr;
    }
    *status = B_OK;
    Value* value = field->count == 0 ? &field->first : &field->more.Append();
    field->count++;
    return value;
}

const BMessage::Value* BMessage::Find(const char* name, int32 index, type_code type, status_t* status) const
{
    const Field* field = FindField(name);
    if (field == nullptr) {
        *status = B_NAME_NOT_FOUND;
        return nullptr;
    }
    if (field->type != type) {
        *status = B_BAD_TYPE;
        return nullptr;
    }
    // With three values, indexes 0 to 2 pass, while 3 and -1 give B_BAD_INDEX.
    if (index < 0 || index >= field->count) {
        *status = B_BAD_INDEX;
        return nullptr;
    }
    *status = B_OK;
    return &field->At(index);
}

// The writer runs only when Add made a place, so a refused name or type stores nothing.
template <typename Write> status_t BMessage::AddAs(const char* name, type_code type, Write write)
{
    status_t status;
    if (Value* value = Add(name, type, &status))
        write(*value);
    return status;
}

status_t BMessage::AddString(const char* name, const char* string)
{
    if (string == nullptr)
        return B_BAD_VALUE;
    return AddAs(name, B_STRING_TYPE, [&](Value& v) { v.string = string; });
}

status_t BMessage::AddString(const char* name, const std::string& string)
{
    return AddAs(name, B_STRING_TYPE, [&](Value& v) { v.string = string; });
}

status_t BMessage::AddInt32(const char* name, int32 value)
{
    // Widened to the 64-bit `integer`; FindInt32 narrows it back without loss. The type code keeps
    // the two widths apart, so FindInt64 on this field gives B_BAD_TYPE.
    return AddAs(name, B_INT32_TYPE, [&](Value& v) { v.integer = value; });
}

status_t BMessage::AddInt64(const char* name, int64 value)
{
    return AddAs(name, B_INT64_TYPE, [&](Value& v) { v.integer = value; });
}

status_t BMessage::AddFloat(const char* name, float value)
{
    return AddAs(name, B_FLOAT_TYPE, [&](Value& v) { v.real = value; });
}

status_t BMessage::AddBool(const char* name, bool value)
{
    return AddAs(name, B_BOOL_TYPE, [&](Value& v) { v.integer = value ? 1 : 0; });
}

status_t BMessage::AddPoint(const char* name, BPoint value)
{
    return AddAs(name, B_POINT_TYPE, [&](Value& v) { v.point = value; });
}

status_t BMessage::ReplaceString(const char* name, const char* string)
{
    return ReplaceString(name, 0, string);
}

status_t BMessage::ReplaceString(const char* name, int32 index, const char* string)
{
    // Tested before the lookup, so a null string gives B_BAD_VALUE even when the name is missing
    // too.
    if (string == nullptr)
        return B_BAD_VALUE;
    status_t status;
    Value* value = const_cast<Value*>(Find(name, index, B_STRING_TYPE, &status));
    // assign keeps the string's capacity: a template rewritten for every datagram stops allocating once
    // it has held its longest text.
    if (value == nullptr)
        return status;
    try {
        value->string.assign(string);
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY; // the old string is kept
    }
    return B_OK;
}

// Takes exactly `length` bytes, so the text needs no terminating zero. Like the other replacers it
// never adds a field: an unknown name gives B_NAME_NOT_FOUND.
status_t BMessage::ReplaceString(const char* name, const char* string, size_t length)
{
    if (string == nullptr)
        return B_BAD_VALUE;
    status_t status;
    Value* value = const_cast<Value*>(Find(name, 0, B_STRING_TYPE, &status));
    if (value == nullptr)
        return status;
    try {
        value->string.assign(string, length);
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY; // the old string is kept
    }
    return B_OK;
}

// Changes the value at index 0 alone; further values under the name stay.
status_t BMessage::ReplaceInt32(const char* name, int32 value)
{
    status_t status;
    Value* stored = const_cast<Value*>(Find(name, 0, B_INT32_TYPE, &status));
    if (stored != nullptr)
        stored->integer = value;
    return status;
}

// The pointer leads into the message's own string and lasts only until that string is changed or
// destroyed. Null stands for every failed lookup, while a stored empty string gives a valid
// pointer.
const char* BMessage::FindString(const char* name, int32 index) const
{
    status_t status;
    const Value* value = Find(name, index, B_STRING_TYPE, &status);
    return value ? value->string.c_str() : nullptr;
}

// A null `out` is allowed and turns the call into a check of name, type and index. On failure
// `out` keeps what it held.
template <typename T, typename Read>
status_t BMessage::FindAs(const char* name, int32 index, type_code type, T* out, Read read) const
{
    status_t status;
    const Value* stored = Find(name, index, type, &status);
    if (stored != nullptr && out != nullptr)
        *out = read(*stored);
    return status;
}

status_t BMessage::FindString(const char* name, int32 index, const char** string) const
{
    return FindAs(name, index, B_STRING_TYPE, string, [](const Value& v) { return v.string.c_str(); });
}

status_t BMessage::FindInt32(const char* name, int32 index, int32* value) const
{
    return FindAs(name, index, B_INT32_TYPE, value, [](const Value& v) { return int32(v.integer); });
}

status_t BMessage::FindInt64(const char* name, int64* value) const
{
    return FindAs(name, 0, B_INT64_TYPE, value, [](const Value& v) { return v.integer; });
}

status_t BMessage::FindFloat(const char* name, float* value) const
{
    return FindAs(name, 0, B_FLOAT_TYPE, value, [](const Value& v) { return v.real; });
}

status_t BMessage::FindBool(const char* name, bool* value) const
{
    return FindAs(name, 0, B_BOOL_TYPE, value, [](const Value& v) { return v.integer != 0; });
}

status_t BMessage::FindPoint(const char* name, BPoint* value) const
{
    return FindAs(name, 0, B_POINT_TYPE, value, [](const Value& v) { return v.point; });
}

// The fallback also covers a field of another type: a value added with AddInt64 is not converted
// here.
int32 BMessage::GetInt32(const char* name, int32 fallback) const
{
    int32 value = 0;
    return FindInt32(name, &value) == B_OK ? value : fallback;
}

int64 BMessage::GetInt64(const char* name, int64 fallback) const
{
    int64 value = 0;
    return FindInt64(name, &value) == B_OK ? value : fallback;
}

float BMessage::GetFloat(const char* name, float fallback) const
{
    float value = 0;
    return FindFloat(name, &value) == B_OK ? value : fallback;
}

bool BMessage::GetBool(const char* name, bool fallback) const
{
    bool value = false;
    return FindBool(name, &value) == B_OK ? value : fallback;
}
