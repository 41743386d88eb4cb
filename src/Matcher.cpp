#include "Matcher.h"

#include <re2/re2.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - ('a' - 'A')) : c;
}

} // namespace

TMatcher::TMatcher(const TFindQuery& query)
    : TMatcher(query,
        query.regex && !query.text.empty() ? TExpressionBudget::Shared().TakeNeeded()
                                           : TExpressionBudget::Grant())
{
}

// The memory of an expression, shared by every thread that searches with it, is what the budget gave it:
// at most enough for any expression a person types to search a log with. One that needs more (a thousand
// repeats of a Unicode class) is refused as too large instead of taking seconds to compile, and matching
// falls back to slower ways when the cache runs out of room.
TMatcher::TMatcher(const TFindQuery& query, TExpressionBudget::Grant memory)
    : fMemory(std::move(memory))
    , fQuery(query)
{
    if (query.text.empty())
        return;
    if (!query.regex) {
        // A line break in the text could only match across two lines: such text is found nowhere.
        if (query.text.find('\n') != std::string::npos)
            return;
        fNeedle = query.text;
        fNeedleUpper = query.text;
        if (!query.matchCase) {
            std::transform(fNeedle.begin(), fNeedle.end(), fNeedle.begin(), Lower);
            std::transform(fNeedleUpper.begin(), fNeedleUpper.end(), fNeedleUpper.begin(), Upper);
        }
        fValid = true;
        return;
    }
    try {
        Compile(query.text);
    } catch (const std::bad_alloc&) {
        fExpression.reset();
        fOutOfMemory = true;
    }
}

void TMatcher::Compile(const std::string& expression)
{
    RE2::Options options;
    options.set_never_nl(true);
    options.set_case_sensitive(fQuery.matchCase);
    options.set_log_errors(false);
    options.set_max_mem(fMemory.Bytes());
    // (?m) makes ^ and $ match at line breaks; it is a prefix only, so it cannot pair with the person's text.
    fExpression = std::make_unique<RE2>("(?m)" + expression, options);
    if (fExpression->error_code() == RE2::ErrorPatternTooLarge) {
        fOutOfMemory = true;
        fTooLarge = true;
        return;
    }
    if (!fExpression->ok()) {
        // The error quotes the part of the expression at fault, which may begin with the prefix.
        fError = fExpression->error();
        size_t prefix = fError.find(": (?m)");
        if (prefix != std::string::npos)
            fError.erase(prefix + 2, 4);
        return;
    }
    if (RE2::FullMatch("", *fExpression)) {
        fError = "it matches empty text";
        return;
    }
    fValid = true;
}

TMatcher::~TMatcher() = default;

int64 TMatcher::WorstStepsPerByte() const
{
    return fExpression != nullptr && fValid ? std::max(fExpression->ProgramSize(), 1) : 1;
}

bool TMatcher::EqualsAt(const char* at) const
{
    size_t length = fNeedle.size();
    if (fQuery.matchCase)
        return memcmp(at, fNeedle.data(), length) == 0;
    for (size_t i = 0; i < length; i++) {
        if (Lower(at[i]) != fNeedle[i])
            return false;
    }
    return true;
}

// Looks at sixteen candidate starts at a time: those whose first and last bytes both fit (the way vector
// string search does it), then compares only those in full.
size_t TMatcher::FindPlain(std::string_view text, size_t from) const
{
    size_t length = fNeedle.size();
    if (text.size() < length || from > text.size() - length)
        return std::string_view::npos;
    size_t last = text.size() - length; // the last possible start
    const char* data = text.data();
    size_t at = from;
#if defined(__SSE2__)
    const __m128i firstLower = _mm_set1_epi8(fNeedle.front());
    const __m128i firstUpper = _mm_set1_epi8(fNeedleUpper.front());
    const __m128i lastLower = _mm_set1_epi8(fNeedle.back());
    const __m128i lastUpper = _mm_set1_epi8(fNeedleUpper.back());
    for (; at + 15 <= last; at += 16) {
        __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + length - 1));
        __m128i headFits = _mm_or_si128(_mm_cmpeq_epi8(head, firstLower), _mm_cmpeq_epi8(head, firstUpper));
        __m128i tailFits = _mm_or_si128(_mm_cmpeq_epi8(tail, lastLower), _mm_cmpeq_epi8(tail, lastUpper));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(headFits, tailFits)));
        while (mask != 0) {
            size_t start = at + size_t(__builtin_ctz(mask));
            if (EqualsAt(data + start))
                return start;
            mask &= mask - 1;
        }
    }
#endif
    for (; at <= last; at++) {
        if (EqualsAt(data + at))
            return at;
    }
    return std::string_view::npos;
}

// The next match at or after `from`, whatever it is counted as.
bool TMatcher::Next(std::string_view text, size_t from, size_t* start, size_t* end) const
{
    if (!fValid)
        return false;
    if (fExpression == nullptr) {
        size_t found = FindPlain(text, from);
        if (found == std::string_view::npos)
            return false;
        *start = found;
        *end = found + fNeedle.size();
        return true;
    }
    re2::StringPiece input(text.data(), text.size());
    re2::StringPiece match;
    while (from <= text.size()) {
        if (!fExpression->Match(input, from, text.size(), RE2::UNANCHORED, &match, 1))
            return false;
        size_t found = size_t(match.data() - text.data());
        if (!match.empty()) {
            *start = found;
            *end = found + match.size();
            return true;
        }
        from = found + 1;
    }
    return false;
}

bool TMatcher::FindFirst(std::string_view text, size_t from, size_t* start, size_t* end) const
{
    return Next(text, from, start, end);
}

bool TMatcher::FindLast(std::string_view text, size_t before, size_t* start, size_t* end) const
{
    bool found = false;
    size_t matchStart = 0;
    size_t matchEnd = 0;
    for (size_t from = 0; Next(text, from, &matchStart, &matchEnd) && matchStart < before; from = matchEnd) {
        *start = matchStart;
        *end = matchEnd;
        found = true;
    }
    return found;
}

int64 TMatcher::Count(std::string_view text, size_t before) const
{
    int64 count = 0;
    size_t matchStart = 0;
    size_t matchEnd = 0;
    for (size_t from = 0; Next(text, from, &matchStart, &matchEnd) && matchStart < before; from = matchEnd)
        count++;
    return count;
}

TMatchers::TMatchers(const TFindQuery& query, int32 workers)
    : fMatchers(size_t(std::max<int32>(workers, 1)))
    , fShares(fMatchers.size(), 0)
{
    fMatchers.front() = std::make_unique<TMatcher>(query);
}

const TMatcher& TMatchers::ForWorker(int32 worker)
{
    std::unique_ptr<TMatcher>& mine = fMatchers[size_t(worker)];
    if (mine != nullptr)
        return *mine;
    if (!First().Query().regex || !First().IsValid() || fShares[size_t(worker)])
        return First();
    TExpressionBudget::Grant memory = TExpressionBudget::Shared().TakeSpare();
    if (memory.Bytes() == 0) {
        fShares[size_t(worker)] = 1;
        return First();
    }
    auto copy = std::make_unique<TMatcher>(First().Query(), std::move(memory));
    // Compiled with less room than the first had, it may not fit: the first serves. Otherwise the same
    // query compiled as well the first time, and only memory can be missing now.
    if (copy->fTooLarge) {
        fShares[size_t(worker)] = 1;
        return First();
    }
    if (!copy->IsValid())
        throw std::bad_alloc();
    mine = std::move(copy);
    return *mine;
}

void TMatchers::Release(int32 worker)
{
    if (worker > 0) {
        fMatchers[size_t(worker)].reset();
        fShares[size_t(worker)] = 0;
    }
}
