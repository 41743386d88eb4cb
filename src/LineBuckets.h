#pragma once

#include <SupportDefs.h>

#include <array>
#include <vector>

// How many lines of a log hold a match, to within a bucket of lines: what the marks along the log's scroll
// bar are drawn from, each as strong as the share of its lines that match.
//
// There are always kBuckets buckets of the same number of lines, a power of two, from line 0 on; each counts
// its lines that hold a match. A line past the last bucket merges each pair of neighbours into one twice as
// large, their counts added, as often as it takes: the whole takes the same 16 KiB at any length of the log,
// and a bucket holds one line, or fewer than 2 × lines / kBuckets of a log of `lines` lines. Drawn in a
// trough of up to 2,048 rows a bucket is no taller than a row, and a mark is off by a row at most.
//
// A plain value: any thread may make and read its own.
class TLineBuckets {
public:
    static constexpr int32 kBuckets = 4096;
    using Counts = std::array<uint32, kBuckets>;

    // A row of a trough that a bucket with a match begins in: `matched` of the `lines` lines of the buckets
    // that begin in it hold a match (a bucket taller than a row is counted whole in each row it spans, so
    // that each shows its share of matches).
    struct Row {
        int32 row;
        int64 matched;
        int64 lines;
        bool operator==(const Row&) const = default;
    };

    TLineBuckets() = default;
    // As Counted() and LinesPerBucket() gave them; a width that is not a power of two is taken as 1.
    TLineBuckets(const Counts& counts, int64 linesPerBucket);

    // Line `line` holds a match; each line is to be marked once.
    void Mark(int64 line);
    // The lines from `first` on whose bits are set in `matched` (bit i of word w: line first + 64 w + i).
    void MarkLines(int64 first, const std::vector<uint64>& matched);

    int64 LinesPerBucket() const { return fLinesPerBucket; }
    const Counts& Counted() const { return fCounts; }
    bool IsMarked(int32 bucket) const { return fCounts[size_t(bucket)] != 0; }
    bool IsEmpty() const;

    // The rows of a trough of `rows` rows, for a text of `lines` lines spread evenly over them, where a
    // marked bucket's lines begin: row r stands for the lines whose tops fall in [r, r + 1) × lines / rows.
    // A bucket that spans more than one row marks each of them. Appended in order, each once.
    void MarkedRows(int64 lines, int32 rows, std::vector<Row>* marked) const;

    bool operator==(const TLineBuckets&) const = default;

private:
    void Reach(int64 line);
    void MergePairs();
    void Add(int64 bucket, uint32 lines);

    Counts fCounts {};
    int64 fLinesPerBucket = 1;
};
