#include "LineBuckets.h"

#include <algorithm>
#include <bit>

namespace {

// The odd and even bits of each pair ORed together, and the 32 results packed into the low half.
uint64 MergedPairs(uint64 word)
{
    word = (word | word >> 1) & 0x5555555555555555;
    word = (word | word >> 1) & 0x3333333333333333;
    word = (word | word >> 2) & 0x0F0F0F0F0F0F0F0F;
    word = (word | word >> 4) & 0x00FF00FF00FF00FF;
    word = (word | word >> 8) & 0x0000FFFF0000FFFF;
    word = (word | word >> 16) & 0x00000000FFFFFFFF;
    return word;
}

} // namespace

TLineBuckets::TLineBuckets(const Words& words, int64 linesPerBucket)
    : fWords(words)
    , fLinesPerBucket(linesPerBucket > 0 && std::has_single_bit(uint64(linesPerBucket)) ? linesPerBucket : 1)
{
}

bool TLineBuckets::IsEmpty() const
{
    return std::all_of(fWords.begin(), fWords.end(), [](uint64 word) { return word == 0; });
}

void TLineBuckets::Reach(int64 line)
{
    while (line / fLinesPerBucket >= kBuckets)
        MergePairs();
}

// Word j of the merged buckets is words 2j and 2j + 1 halved; each is read before it is written over.
void TLineBuckets::MergePairs()
{
    for (size_t j = 0; j < size_t(kWords); j++) {
        uint64 merged = 0;
        if (j < size_t(kWords / 2))
            merged = MergedPairs(fWords[2 * j]) | MergedPairs(fWords[2 * j + 1]) << 32;
        fWords[j] = merged;
    }
    fLinesPerBucket *= 2;
}

void TLineBuckets::Mark(int64 line)
{
    if (line < 0)
        return;
    Reach(line);
    MarkBucket(line / fLinesPerBucket);
}

// Once a bucket is marked the rest of its lines need no looking at: a log where every line matches costs
// a step a bucket, not a step a line.
void TLineBuckets::MarkLines(int64 first, const std::vector<uint64>& matched)
{
    auto last = std::find_if(matched.rbegin(), matched.rend(), [](uint64 word) { return word != 0; });
    if (first < 0 || last == matched.rend())
        return;
    int64 lastWord = int64(matched.rend() - last) - 1;
    Reach(first + lastWord * 64 + 63 - std::countl_zero(*last));
    const int64 bits = int64(matched.size()) * 64;
    for (int64 at = 0; at < bits;) {
        size_t index = size_t(at / 64);
        uint64 word = matched[index] & (~uint64(0) << (at % 64));
        if (word == 0) {
            at = int64(index + 1) * 64;
            continue;
        }
        int64 bucket = (first + int64(index) * 64 + std::countr_zero(word)) / fLinesPerBucket;
        MarkBucket(bucket);
        at = (bucket + 1) * fLinesPerBucket - first;
    }
}

// Row by row, each row's first line, ceil(row × lines / rows), carried on from the last one's with its
// quotient and remainder kept apart: no division in the loop, which runs each time the bar is drawn.
void TLineBuckets::MarkedRows(int64 lines, int32 rows, std::vector<int32>* marked) const
{
    if (lines <= 0 || rows <= 0)
        return;
    const int shift = std::countr_zero(uint64(fLinesPerBucket));
    const int64 step = lines / rows;
    const int64 rest = lines % rows;
    int64 base = 0; // (row + 1) × step
    int64 carried = 0; // (row + 1) × rest = carried × rows + part
    int64 part = 0;
    int64 first = 0; // the first line of the row
    for (int32 row = 0; row < rows; row++) {
        base += step;
        part += rest;
        if (part >= rows) {
            part -= rows;
            carried++;
        }
        int64 next = base + carried + (part > 0 ? 1 : 0);
        if (next > first && AnyMarked(first >> shift, (next - 1) >> shift))
            marked->push_back(row);
        first = next;
    }
}

bool TLineBuckets::AnyMarked(int64 from, int64 to) const
{
    if (from >= kBuckets)
        return false;
    to = std::min<int64>(to, kBuckets - 1);
    for (int64 index = from / 64; index <= to / 64; index++) {
        uint64 word = fWords[size_t(index)];
        if (index == from / 64)
            word &= ~uint64(0) << (from % 64);
        if (index == to / 64 && to % 64 != 63)
            word &= (uint64(1) << (to % 64 + 1)) - 1;
        if (word != 0)
            return true;
    }
    return false;
}
