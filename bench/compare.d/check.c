// Checks a receiver's output against what the sender sent: every one of COUNT lines, exactly as sent (the
// sent line without its line feed, followed by SUFFIX, which is " " for a receiver that shows the line feed
// as a space), once each, in order within each of the sender's STREAMS. Reads FILE, or standard input when
// FILE is "-".
//   check COUNT STREAMS SUFFIX FILE
// Prints one line: lines= distinct= missing= duplicates= disorder= bad= ok=0|1
#include "line.h"

#include <stdio.h>
#include <stdlib.h>

static char* ReadAll(FILE* in, size_t* size)
{
    size_t capacity = 1 << 20, used = 0;
    char* data = malloc(capacity);
    for (;;) {
        if (used == capacity) {
            capacity *= 2;
            data = realloc(data, capacity);
        }
        size_t n = fread(data + used, 1, capacity - used, in);
        if (n == 0)
            break;
        used += n;
    }
    *size = used;
    return data;
}

int main(int argc, char** argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: check COUNT STREAMS SUFFIX FILE\n");
        return 2;
    }
    uint64_t count = strtoull(argv[1], NULL, 10);
    uint64_t streams = strtoull(argv[2], NULL, 10);
    if (streams < 1 || streams > 64)
        streams = 1;
    const char* suffix = argv[3];
    size_t suffixLength = strlen(suffix);
    FILE* in = strcmp(argv[4], "-") == 0 ? stdin : fopen(argv[4], "rb");
    if (!in) {
        perror(argv[4]);
        return 2;
    }
    size_t size;
    char* data = ReadAll(in, &size);
    unsigned char* seen = calloc(count ? count : 1, 1);
    uint64_t lines = 0, distinct = 0, duplicates = 0, disorder = 0, bad = 0;
    int64_t last[64];
    for (int k = 0; k < 64; k++)
        last[k] = -1;
    char expected[kLineBytes];
    size_t wanted = kLineBytes - 1 + suffixLength;
    for (size_t at = 0; at < size;) {
        char* end = memchr(data + at, '\n', size - at);
        size_t length = (end ? (size_t)(end - data) : size) - at;
        const char* line = data + at;
        at += length + 1;
        lines++;
        int64_t seq = ParseSeq(line, length);
        if (seq < 0 || (uint64_t)seq >= count || length != wanted) {
            bad++;
            continue;
        }
        FormatLine(expected, (uint64_t)seq);
        if (memcmp(line, expected, kLineBytes - 1) != 0
            || memcmp(line + kLineBytes - 1, suffix, suffixLength) != 0) {
            bad++;
            continue;
        }
        if (seen[seq]) {
            duplicates++;
            continue;
        }
        seen[seq] = 1;
        distinct++;
        if (seq < last[seq % streams])
            disorder++;
        last[seq % streams] = seq;
    }
    int ok = distinct == count && lines == count && disorder == 0;
    printf("lines=%llu distinct=%llu missing=%llu duplicates=%llu disorder=%llu bad=%llu ok=%d\n",
        (unsigned long long)lines, (unsigned long long)distinct, (unsigned long long)(count - distinct),
        (unsigned long long)duplicates, (unsigned long long)disorder, (unsigned long long)bad, ok);
    return 0;
}
