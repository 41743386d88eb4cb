#pragma once

// BMessage: a what code and named, typed fields, each holding one or more values.
//
// A message is a plain value: copying one copies every field, and the copy shares nothing with its original.
// A message is not thread-safe; the looper hands each thread its own copy.

#include <Point.h>
#include <SupportDefs.h>

#include <memory>
#include <string>
#include <vector>

enum type_code : uint32 {
    B_STRING_TYPE = FourCC("CSTR"),
    B_INT32_TYPE = FourCC("LONG"),
    B_INT64_TYPE = FourCC("LLNG"),
    B_FLOAT_TYPE = FourCC("FLOT"),
    B_BOOL_TYPE = FourCC("BOOL"),
    B_POINT_TYPE = FourCC("BPNT"),
};

class BMessage {
public:
    uint32 what = 0;

    BMessage() = default;
    explicit BMessage(uint32 what);
    BMessage(const BMessage& other) = default;
    // A message assigned over one of the same shape (a queue's place taken by the next line) leaves the
    // names and types that are the same alone, unwritten; values are copied, into the storage they had.
    BMessage& operator=(const BMessage& other);
    BMessage(BMessage&& other) noexcept = default;
    BMessage& operator=(BMessage&& other) noexcept = default;
    ~BMessage() = default;

    // Kit internal, for the looper's queue: where the text of the first value of the first field is kept,
    // and how long it is (null when the message has no field). A hint about memory, for a copy soon to come.
    const char* TextStorage(size_t* length) const;

    int32 CountNames() const { return fCount; }
    bool HasField(const char* name) const { return FindField(name) != nullptr; }
    // The number of values in the field, 0 when it is missing.
    int32 CountValues(const char* name) const;
    void MakeEmpty();

    // Adding appends a value, creating the field; a field has one type.
    status_t AddString(const char* name, const char* string);
    status_t AddString(const char* name, const std::string& string);
    status_t AddInt32(const char* name, int32 value);
    status_t AddInt64(const char* name, int64 value);
    status_t AddFloat(const char* name, float value);
    status_t AddBool(const char* name, bool value);
    status_t AddPoint(const char* name, BPoint value);

    // Replacing rewrites the value at index of an existing field; a missing field or value is not created
    // (B_NAME_NOT_FOUND / B_BAD_INDEX).
    status_t ReplaceString(const char* name, const char* string);
    status_t ReplaceString(const char* name, int32 index, const char* string);
    status_t ReplaceString(const char* name, const char* string, size_t length);
    status_t ReplaceInt32(const char* name, int32 value);

    // The stored string, valid while the message lives and the value is not replaced; null if absent.
    const char* FindString(const char* name, int32 index = 0) const;
    status_t FindString(const char* name, int32 index, const char** string) const;
    status_t FindString(const char* name, const char** string) const { return FindString(name, 0, string); }
    status_t FindInt32(const char* name, int32* value) const { return FindInt32(name, 0, value); }
    status_t FindInt32(const char* name, int32 index, int32* value) const;
    status_t FindInt64(const char* name, int64* value) const;
    status_t FindFloat(const char* name, float* value) const;
    status_t FindBool(const char* name, bool* value) const;
    status_t FindPoint(const char* name, BPoint* value) const;

    // Convenience forms that return a fallback when the field is missing.
    int32 GetInt32(const char* name, int32 fallback) const;
    int64 GetInt64(const char* name, int64 fallback) const;
    float GetFloat(const char* name, float fallback) const;
    bool GetBool(const char* name, bool fallback) const;

private:
    // Separately allocated items: their addresses never change while they live, and a copy is deep.
    template <typename T> class OwnedList {
    public:
        OwnedList() = default;
        OwnedList(const OwnedList& other)
        {
            fItems.reserve(other.fItems.size());
            for (const std::unique_ptr<T>& item : other.fItems)
                fItems.push_back(std::make_unique<T>(*item));
        }
        OwnedList& operator=(const OwnedList& other)
        {
            // The usual case, a message of one field assigned into a recycled one, needs no new list.
            if (other.fItems.empty())
                fItems.clear();
            else if (this != &other) {
                OwnedList copy(other);
                fItems.swap(copy.fItems);
            }
            return *this;
        }
        OwnedList(OwnedList&&) noexcept = default;
        OwnedList& operator=(OwnedList&&) noexcept = default;

        size_t Size() const { return fItems.size(); }
        T& operator[](size_t index) { return *fItems[index]; }
        const T& operator[](size_t index) const { return *fItems[index]; }
        T& Append() { return *fItems.emplace_back(std::make_unique<T>()); }
        void Clear() { fItems.clear(); }

    private:
        std::vector<std::unique_ptr<T>> fItems;
    };

    struct Value {
        std::string string;
        union {
            int64 integer;
            float real;
            BPoint point;
        };
        Value()
            : integer(0)
        {
        }
    };
    // The first value lives in the field itself and the first field in the message itself, so that copying
    // the usual message of one field with one value allocates nothing but that value's text. Values and
    // fields never move once made: a string handed out stays where it is until it is replaced.
    struct Field {
        std::string name;
        type_code type = B_STRING_TYPE;
        int32 count = 0;
        Value first;
        OwnedList<Value> more;

        Value& At(int32 index) { return index == 0 ? first : more[size_t(index - 1)]; }
        const Value& At(int32 index) const { return index == 0 ? first : more[size_t(index - 1)]; }
    };
    static void AssignValue(Value& to, const Value& from);
    static void AssignField(Field& to, const Field& from);

    Field& FieldAt(int32 index) { return index == 0 ? fFirst : fMore[size_t(index - 1)]; }
    const Field& FieldAt(int32 index) const { return index == 0 ? fFirst : fMore[size_t(index - 1)]; }
    Field* FindField(const char* name);
    const Field* FindField(const char* name) const;
    Value* Add(const char* name, type_code type, status_t* status);
    const Value* Find(const char* name, int32 index, type_code type, status_t* status) const;
    // Adds a value and fills it through `write`.
    template <typename Write> status_t AddAs(const char* name, type_code type, Write write);
    // Finds a value and hands it out through `read`, which turns the stored Value into a T.
    template <typename T, typename Read>
    status_t FindAs(const char* name, int32 index, type_code type, T* out, Read read) const;

    int32 fCount = 0;
    Field fFirst;
    OwnedList<Field> fMore;
};
