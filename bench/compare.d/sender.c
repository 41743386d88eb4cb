// Paced sender: COUNT lines (line.h) to 127.0.0.1:PORT at RATE lines per second with sendmmsg, in short
// bursts that each leave when their first line is due, so the average rate holds without one syscall per line.
// RATE 0 sends as fast as the socket takes them. Prints the rate actually achieved.
//   sender PORT COUNT RATE [FIRST_SEQ]
#define _GNU_SOURCE
#include "line.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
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

// Sleeps through long gaps and spins through short ones: a timer slack of ~50 us would otherwise bunch
// the bursts at the highest rates.
static void WaitUntil(double due)
{
    for (;;) {
        double left = due - Now();
        if (left <= 0)
            return;
        if (left > 200e-6) {
            struct timespec nap = { 0, (long)((left - 100e-6) * 1e9) };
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

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: sender PORT COUNT RATE [FIRST_SEQ]\n");
        return 2;
    }
    int port = atoi(argv[1]);
    uint64_t count = strtoull(argv[2], NULL, 10);
    double rate = atof(argv[3]);
    uint64_t first = argc > 4 ? strtoull(argv[4], NULL, 10) : 0;

    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    struct sockaddr_in to = { .sin_family = AF_INET, .sin_port = htons(port) };
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, (struct sockaddr*)&to, sizeof(to)) != 0) {
        perror("sender: socket");
        return 1;
    }
    int burst = BurstFor(rate);
    static char lines[kMaxBurst][kLineBytes];
    struct iovec iov[kMaxBurst];
    struct mmsghdr msgs[kMaxBurst];
    for (int i = 0; i < kMaxBurst; i++) {
        iov[i] = (struct iovec){ lines[i], kLineBytes };
        msgs[i] = (struct mmsghdr){ .msg_hdr = { .msg_iov = &iov[i], .msg_iovlen = 1 } };
    }

    uint64_t sent = 0, failed = 0;
    double start = Now();
    while (sent < count) {
        int n = count - sent < (uint64_t)burst ? (int)(count - sent) : burst;
        for (int i = 0; i < n; i++)
            FormatLine(lines[i], first + sent + i);
        if (rate > 0)
            WaitUntil(start + sent / rate);
        int done = 0;
        while (done < n) {
            int r = sendmmsg(fd, msgs + done, n - done, 0);
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                // A refused or full loopback destination is the receiver's loss, not ours: count and go on.
                failed++;
                done++;
                continue;
            }
            done += r;
        }
        sent += n;
    }
    double took = Now() - start;
    printf("sent=%llu seconds=%.6f rate=%.0f errors=%llu\n", (unsigned long long)sent, took,
        took > 0 ? sent / took : 0.0, (unsigned long long)failed);
    return 0;
}
