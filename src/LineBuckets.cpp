#include "LineBuckets.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace {

uint32 Sum(uint64 a, uint64 b)
{
    return uint32(std::min<uint64>(a + b, std::numeric_limits<uint32>::max()));
}

} // namespace

TLineBuckets::TLineBuckets(const Counts& counts, int64 linesPerBucket)
    : fCounts(counts)
    , fLinesPerBucket(linesPerBucket > 0 && std::has_single_bit(uint64(linesPerBucket)) ? linesPerBucket : 1)
{
}

bool TLineBuckets::IsEmpty() const
{
    return std::all_of(fCounts.begin(), fCounts.end(), [](uint32 count) { return count == 0; });
}

void TLineBuckets::Reach(int64 line)
{
    while (line / fLinesPerBucket >= kBuckets)
        MergePairs();
}

// Bucket j of the merged ones is buckets 2j and 2j + 1; each is read before it is written over.
void TLineBuckets::MergePairs()
{
    for (size_t j = 0; j < size_t(kBuckets); j++)
        fCounts[j] = j < size_t(kBuckets / 2) ? Sum(fCounts[2 * j], fCounts[2 * j + 1]) : 0;
    fLinesPerBucket *= 2;
}

void TLineBuckets::Add(int64 bucket, uint32 lines)
{
    fCounts[size_t(bucket)] = Sum(fCounts[size_t(bucket)], lines);
}

void TLineBuckets::Mark(int64 line)
{
    if (line < 0)
        return;
    Reach(line);
    Add(line / fLinesPerBucket, 1);
}

// A word of 64 lines inside one bucket is counted in one step: a log where every line matches costs a step
// a word, not a step a line, once the buckets are 64 lines or more.
void TLineBuckets::MarkLines(int64 first, const std::vector<uint64>& matched)
{
    auto last = std::find_if(matched.rbegin(), matched.rend(), [](uint64 word) { return word != 0; });
    if (first < 0 || last == matched.rend())
        return;
    int64 lastWord = int64(matched.rend() - last) - 1;
    Reach(first + lastWord * 64 + 63 - std::countl_zero(*last));
    for (size_t index = 0; index <= size_t(lastWord); index++) {
        uint64 word = matched[index];
        if (word == 0)
            continue;
        int64 start = first + int64(index) * 64;
        if (start / fLinesPerBucket == (start + 63) / fLinesPerBucket) {
            Add(start / fLinesPerBucket, uint32(std::popcount(word)));
            continue;
        }
        for (; word != 0; word &= word - 1)
            Add((start + std::countr_zero(word)) / fLinesPerBucket, 1);
    }
}

// Row by row, each row's first line, ceil(row × lines / rows), carried on from the last one's with its
// quotient and remainder kept apart: no division in the loop, which runs each time the bar is drawn.
void TLineBuckets::MarkedRows(int64 lines, int32 rows, std::vector<Row>* marked) const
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
        if (next > first && (first >> shift) < kBuckets) {
            Row counted { row, 0, 0 };
            const int64 to = std::min<int64>((next - 1) >> shift, kBuckets - 1);
            for (int64 bucket = first >> shift; bucket <= to; bucket++) {
                counted.matched += fCounts[size_t(bucket)];
                counted.lines += std::min(lines, (bucket + 1) << shift) - (bucket << shift);
            }
            if (counted.matched > 0)
                marked->push_back(Row { row, std::min(counted.matched, counted.lines), counted.lines });
        }
        first = next;
    }
}
