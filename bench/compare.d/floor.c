// The floor: the least a receiver can do. One recvfrom per datagram into a 1500-byte buffer (MODE
// "recvfrom"), or recvmmsg batches of 1500-byte buffers ("mmsg" on an IPv4 socket, "mmsg-dual" on a
// dual-stack IPv6 socket, where IPv4 traffic takes the kernel's mapped-address path, "mmsg-from" on an IPv4
// socket asking for each datagram's sender as a receive-from call must), noting only each line's sequence
// number. Binds PORT on 127.0.0.1 (or [::] for "mmsg-dual"), writes "ready" to stdout once
// bound, and ends COUNT lines after the first or one second after traffic stops; then prints what it saw in
// the checker's terms (order is kept per sender stream), and its own CPU time.
// MODE "sink" binds 127.0.0.1:PORT and reads nothing until killed: what the sender can do with no receiver
// to keep up with (its datagrams are dropped once the receive buffer is full).
//   floor PORT COUNT RCVBUF STREAMS recvfrom|mmsg|mmsg-dual|mmsg-from|sink
#define _GNU_SOURCE
#include "line.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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

static int Bind(int port, int rcvbuf, int dual)
{
    int fd = socket(dual ? AF_INET6 : AF_INET, SOCK_DGRAM, 0);
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &rcvbuf, sizeof(rcvbuf)) != 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof(rcvbuf));
    int result;
    if (dual) {
        int v6only = 0;
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof(v6only));
        struct sockaddr_in6 at
            = { .sin6_family = AF_INET6, .sin6_port = htons(port), .sin6_addr = in6addr_any };
        result = bind(fd, (struct sockaddr*)&at, sizeof(at));
    } else {
        struct sockaddr_in at = { .sin_family = AF_INET, .sin_port = htons(port) };
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        result = bind(fd, (struct sockaddr*)&at, sizeof(at));
    }
    if (result != 0) {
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
    struct sockaddr_storage from;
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

static void ReceiveBatches(int fd, Tally* t, int senders)
{
    static char buffers[kBatch][kBuffer];
    static struct sockaddr_storage from[kBatch];
    struct iovec iov[kBatch];
    struct mmsghdr msgs[kBatch];
    for (int i = 0; i < kBatch; i++) {
        iov[i] = (struct iovec) { buffers[i], kBuffer };
        msgs[i] = (struct mmsghdr) { .msg_hdr = { .msg_iov = &iov[i], .msg_iovlen = 1 } };
    }
    while (t->received < t->count) {
        // The kernel shortens each address length to the sender's: it is set again before every call.
        for (int i = 0; senders && i < kBatch; i++) {
            msgs[i].msg_hdr.msg_name = &from[i];
            msgs[i].msg_hdr.msg_namelen = sizeof(from[i]);
        }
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
    const char* mode = argc > 5 ? argv[5] : "";
    int senders = strcmp(mode, "mmsg-from") == 0;
    int batches = strcmp(mode, "mmsg") == 0 || strcmp(mode, "mmsg-dual") == 0 || senders;
    int sink = strcmp(mode, "sink") == 0;
    if (argc < 6 || !(batches || sink || strcmp(mode, "recvfrom") == 0)) {
        fprintf(stderr, "usage: floor PORT COUNT RCVBUF STREAMS recvfrom|mmsg|mmsg-dual|mmsg-from|sink\n");
        return 2;
    }
    Tally t = { .count = strtoull(argv[2], NULL, 10), .streams = strtoull(argv[4], NULL, 10) };
    if (t.streams < 1 || t.streams > 64)
        t.streams = 1;
    for (int k = 0; k < 64; k++)
        t.last[k] = -1;
    t.seen = calloc(t.count, 1);
    int fd = Bind(atoi(argv[1]), atoi(argv[3]), strcmp(mode, "mmsg-dual") == 0);
    int rb = 0;
    socklen_t length = sizeof(rb);
    getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rb, &length);
    printf("ready rcvbuf=%d\n", rb);
    fflush(stdout);
    if (sink) {
        for (;;)
            pause();
    }
    Patience(fd, 0);
    if (batches)
        ReceiveBatches(fd, &t, senders);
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
