// Paced sender: COUNT lines (line.h) to 127.0.0.1:PORT at RATE lines per second in all, from STREAMS
// threads with a socket (a source port) each, as from that many devices; stream k sends the sequence
// numbers k, k + STREAMS, k + 2 STREAMS, ... in order. On loopback the kernel delivers a datagram on the
// sending thread, so one thread tops out far below what a recvmmsg loop takes: the streams share the work,
// each paced at RATE / STREAMS on a schedule that starts for all at once, so the rate holds in aggregate.
// Each thread uses sendmmsg in short bursts that leave when their first line is due, so the average rate
// holds without one syscall per line. RATE 0 sends as fast as the sockets take them. Prints the rate
// achieved.
//   sender PORT COUNT RATE [STREAMS]
#define _GNU_SOURCE
#include "line.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

enum { kMaxBurst = 64 };

static double Now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// Sleeps through most of a gap and spins through the last few microseconds a wake-up may take. Each thread
// sets its timer slack to the least (Run), or the default ~50 us would bunch the bursts at the highest
// rates; spinning through whole gaps instead would keep every sender thread on a core of its own, which
// the receivers measured need.
static void WaitUntil(double due)
{
    for (;;) {
        double left = due - Now();
        if (left <= 0)
            return;
        if (left > 20e-6) {
            struct timespec nap = { (time_t)(left - 10e-6), (long)((left - 10e-6) * 1e9) % 1000000000 };
            nanosleep(&nap, NULL);
        }
    }
}

// Lines per burst: about one burst every 50 us at high rates, single lines at low ones.
static int BurstFor(double rate)
{
    if (rate <= 0)
        return kMaxBurst;
    int burst = (int)(rate * 50e-6);
    if (burst < 1)
        burst = 1;
    return burst > kMaxBurst ? kMaxBurst : burst;
}

typedef struct {
    int port;
    uint64_t count, stream, streams;
    double rate, start;
    uint64_t sent, failed;
    pthread_t thread;
} Stream;

static int Connect(int port)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    struct sockaddr_in to = { .sin_family = AF_INET, .sin_port = htons(port) };
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, (struct sockaddr*)&to, sizeof(to)) != 0) {
        perror("sender: socket");
        exit(1);
    }
    return fd;
}

// Sends n prepared lines; a refused or full loopback destination is the receiver's loss, counted and skipped.
static void SendAll(int fd, struct mmsghdr* msgs, int n, uint64_t* failed)
{
    int done = 0;
    while (done < n) {
        int r = sendmmsg(fd, msgs + done, n - done, 0);
        if (r < 0) {
            if (errno != EINTR) {
                (*failed)++;
                done++;
            }
            continue;
        }
        done += r;
    }
}

static void* Run(void* arg)
{
    Stream* s = arg;
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    int fd = Connect(s->port);
    int burst = BurstFor(s->rate);
    char lines[kMaxBurst][kLineBytes];
    struct iovec iov[kMaxBurst];
    struct mmsghdr msgs[kMaxBurst];
    for (int i = 0; i < kMaxBurst; i++) {
        iov[i] = (struct iovec) { lines[i], kLineBytes };
        msgs[i] = (struct mmsghdr) { .msg_hdr = { .msg_iov = &iov[i], .msg_iovlen = 1 } };
    }
    uint64_t mine = s->count / s->streams + (s->stream < s->count % s->streams);
    while (s->sent < mine) {
        int n = mine - s->sent < (uint64_t)burst ? (int)(mine - s->sent) : burst;
        for (int i = 0; i < n; i++)
            FormatLine(lines[i], s->stream + (s->sent + i) * s->streams);
        if (s->rate > 0)
            WaitUntil(s->start + s->sent / s->rate);
        SendAll(fd, msgs, n, &s->failed);
        s->sent += n;
    }
    close(fd);
    return NULL;
}

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: sender PORT COUNT RATE [STREAMS]\n");
        return 2;
    }
    int streams = argc > 4 ? atoi(argv[4]) : 1;
    if (streams < 1 || streams > 64) {
        fprintf(stderr, "sender: STREAMS must be 1 to 64\n");
        return 2;
    }
    Stream s[64];
    double start = Now() + 0.002;
    for (int k = 0; k < streams; k++) {
        s[k] = (Stream) { .port = atoi(argv[1]),
            .count = strtoull(argv[2], NULL, 10),
            .stream = k,
            .streams = streams,
            .rate = atof(argv[3]) / streams,
            .start = start };
        pthread_create(&s[k].thread, NULL, Run, &s[k]);
    }
    uint64_t sent = 0, failed = 0;
    for (int k = 0; k < streams; k++) {
        pthread_join(s[k].thread, NULL);
        sent += s[k].sent;
        failed += s[k].failed;
    }
    double took = Now() - start;
    printf("sent=%llu seconds=%.6f rate=%.0f errors=%llu\n", (unsigned long long)sent, took,
        took > 0 ? sent / took : 0.0, (unsigned long long)failed);
    return 0;
}
