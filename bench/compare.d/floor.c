// The floor: the least a receiver can do. One recvfrom per datagram into a 1500-byte buffer (or, with
// "mmsg", recvmmsg batches of 1500-byte buffers), noting only each line's sequence number. Binds
// 127.0.0.1:PORT, writes "ready" to stdout once bound, and ends COUNT lines after the first or one second
// after traffic stops; then prints what it saw in the checker's terms (order is kept per sender stream), and
// its own CPU time.
//   floor PORT COUNT RCVBUF STREAMS [mmsg]
#define _GNU_SOURCE
#include "line.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

enum { kBuffer = 1500, kBatch = 64 };

typedef struct {
    uint64_t count, received, exact, disorder, duplicates, bad;
    uint64_t streams;
    int64_t last[64];
    unsigned char* seen;
} Tally;

static void Note(Tally* t, const char* data, ssize_t n)
{
    t->received++;
    int64_t seq = ParseSeq(data, (size_t)n);
    if (n != kLineBytes || seq < 0 || (uint64_t)seq >= t->count) {
        t->bad++;
        return;
    }
    if (t->seen[seq]) {
        t->duplicates++;
        return;
    }
    t->seen[seq] = 1;
    t->exact++;
    int64_t* last = &t->last[seq % t->streams];
    if (seq < *last)
        t->disorder++;
    *last = seq;
}

static int Bind(int port, int rcvbuf)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    struct sockaddr_in at = { .sin_family = AF_INET, .sin_port = htons(port) };
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &rcvbuf, sizeof(rcvbuf)) != 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof(rcvbuf));
    if (bind(fd, (struct sockaddr*)&at, sizeof(at)) != 0) {
        perror("floor: bind");
        exit(1);
    }
    return fd;
}

static void Patience(int fd, int started)
{
    struct timeval limit = { started ? 1 : 3600, 0 };
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
}

static void ReceiveEach(int fd, Tally* t)
{
    char buffer[kBuffer];
    struct sockaddr_in from;
    while (t->received < t->count) {
        socklen_t length = sizeof(from);
        ssize_t n = recvfrom(fd, buffer, sizeof(buffer), 0, (struct sockaddr*)&from, &length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (t->received == 0)
            Patience(fd, 1);
        Note(t, buffer, n);
    }
}

static void ReceiveBatches(int fd, Tally* t)
{
    static char buffers[kBatch][kBuffer];
    struct iovec iov[kBatch];
    struct mmsghdr msgs[kBatch];
    for (int i = 0; i < kBatch; i++) {
        iov[i] = (struct iovec) { buffers[i], kBuffer };
        msgs[i] = (struct mmsghdr) { .msg_hdr = { .msg_iov = &iov[i], .msg_iovlen = 1 } };
    }
    while (t->received < t->count) {
        int n = recvmmsg(fd, msgs, kBatch, MSG_WAITFORONE, NULL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (t->received == 0)
            Patience(fd, 1);
        for (int i = 0; i < n; i++)
            Note(t, buffers[i], msgs[i].msg_len);
    }
}

int main(int argc, char** argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: floor PORT COUNT RCVBUF STREAMS [mmsg]\n");
        return 2;
    }
    Tally t = { .count = strtoull(argv[2], NULL, 10), .streams = strtoull(argv[4], NULL, 10) };
    if (t.streams < 1 || t.streams > 64)
        t.streams = 1;
    for (int k = 0; k < 64; k++)
        t.last[k] = -1;
    t.seen = calloc(t.count, 1);
    int fd = Bind(atoi(argv[1]), atoi(argv[3]));
    int rb = 0;
    socklen_t length = sizeof(rb);
    getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rb, &length);
    printf("ready rcvbuf=%d\n", rb);
    fflush(stdout);
    Patience(fd, 0);
    if (argc > 5)
        ReceiveBatches(fd, &t);
    else
        ReceiveEach(fd, &t);

    struct rusage use;
    getrusage(RUSAGE_SELF, &use);
    double cpu
        = use.ru_utime.tv_sec + use.ru_stime.tv_sec + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) * 1e-6;
    int ok = t.exact == t.count && t.received == t.count && t.disorder == 0;
    printf("lines=%llu distinct=%llu missing=%llu duplicates=%llu disorder=%llu bad=%llu ok=%d cpu=%.3f\n",
        (unsigned long long)t.received, (unsigned long long)t.exact, (unsigned long long)(t.count - t.exact),
        (unsigned long long)t.duplicates, (unsigned long long)t.disorder, (unsigned long long)t.bad, ok, cpu);
    return 0;
}
