// The one traffic pattern every receiver gets: RFC 3164 lines of exactly kLineBytes bytes, the last a line
// feed, each carrying its sequence number as ten digits at a fixed offset, so that a receiver's output can be
// checked line by line without storing what was sent.
#ifndef BENCH_LINE_H
#define BENCH_LINE_H

#include <stdint.h>
#include <string.h>

enum { kLineBytes = 120, kSeqOffset = 45, kSeqDigits = 10 };

static const char kLineHead[] = "<134>Dec 22 01:15:00 web-07 nginx[2817]: seq=";
static const char kLineTail[] = " GET /api/v1/items?page=3 HTTP/1.1 200 512 \"-\" curl/7.88 rt=0.04";

// Writes line number seq (kLineBytes bytes, ending in '\n', no NUL) into out.
static inline void FormatLine(char* out, uint64_t seq)
{
    size_t head = sizeof(kLineHead) - 1;
    memcpy(out, kLineHead, head);
    for (int i = kSeqDigits - 1; i >= 0; i--) {
        out[kSeqOffset + i] = (char)('0' + seq % 10);
        seq /= 10;
    }
    size_t at = kSeqOffset + kSeqDigits;
    size_t tail = sizeof(kLineTail) - 1;
    memcpy(out + at, kLineTail, tail);
    at += tail;
    while (at < kLineBytes - 1)
        out[at++] = '.';
    out[kLineBytes - 1] = '\n';
}

// The sequence number in a received line, or -1 when the digits are not there.
static inline int64_t ParseSeq(const char* line, size_t length)
{
    if (length < kSeqOffset + kSeqDigits)
        return -1;
    int64_t seq = 0;
    for (int i = 0; i < kSeqDigits; i++) {
        char c = line[kSeqOffset + i];
        if (c < '0' || c > '9')
            return -1;
        seq = seq * 10 + (c - '0');
    }
    return seq;
}

#endif
