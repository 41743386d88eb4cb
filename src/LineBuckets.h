#pragma once

#include <SupportDefs.h>

#include <array>
#include <vector>

// Which lines of a log hold a match, to within a bucket of lines: what the marks along the log's scroll bar
// are drawn from.
//
// There are always kBuckets buckets of the same number of lines, a power of two, from line 0 on; a bucket
// is marked once a line in it holds a match. A line past the last bucket merges each pair of neighbours into
// one twice as large, as often as it takes: the whole takes the same 512 bytes at any length of the log, and
// a bucket holds one line, or fewer than 2 × lines / kBuckets of a log of `lines` lines. Drawn in a trough
// of up to 2,048 rows a bucket is no taller than a row, and a mark is off by a row at most.
//
// A plain value: any thread may make and read its own.
class TLineBuckets {
public:
    static constexpr int32 kBuckets = 4096;
    static constexpr int32 kWords = kBuckets / 64;
    using Words = std::array<uint64, kWords>;

    TLineBuckets() = default;
    // As Words() and LinesPerBucket() gave them; a width that is not a power of two is taken as 1.
    TLineBuckets(const Words& words, int64 linesPerBucket);

    // Line `line` holds a match.
    void Mark(int64 line);
    // The lines from `first` on whose bits are set in `matched` (bit i of word w: line first + 64 w + i).
    void MarkLines(int64 first, const std::vector<uint64>& matched);

    int64 LinesPerBucket() const { return fLinesPerBucket; }
    const Words& Marked() const { return fWords; }
    bool IsMarked(int32 bucket) const { return (fWords[size_t(bucket / 64)] >> (bucket % 64) & 1) != 0; }
    bool IsEmpty() const;

    // The rows of a trough of `rows` rows, for a text of `lines` lines spread evenly over them, where a
    // marked bucket's lines begin: row r stands for the lines whose tops fall in [r, r + 1) × lines / rows.
    // A bucket that spans more than one row marks each of them. Appended in order, each once.
    void MarkedRows(int64 lines, int32 rows, std::vector<int32>* marked) const;

    bool operator==(const TLineBuckets&) const = default;

private:
    bool AnyMarked(int64 from, int64 to) const; // buckets from..to
    void Reach(int64 line);
    void MergePairs();
    void MarkBucket(int64 bucket) { fWords[size_t(bucket / 64)] |= uint64(1) << (bucket % 64); }

    Words fWords {};
    int64 fLinesPerBucket = 1;
};
