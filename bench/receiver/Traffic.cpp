/*
 * Sends the numbered lines to a local port at a set overall rate. The total and the rate are split
 * over sender threads, each with its own socket and its own schedule on the monotonic clock, which
 * formats and sends its share in batches. Once all threads are joined, their counts are added up.
 */
#include "Traffic.h"

#include "line.h"

#include <UdpSender.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

namespace {

const unsigned kBatch = 32;

timespec Add(timespec start, double seconds)
{
    // Carries whole seconds over, because clock_nanosleep rejects a nanosecond field of a full
    // second or more: 5 s 900000000 ns plus 0.25 s gives 6 s 150000000 ns.
    long long nanoseconds = start.tv_nsec + (long long)(seconds * 1e9);
    start.tv_sec += time_t(nanoseconds / 1000000000);
    start.tv_nsec = long(nanoseconds % 1000000000);
    return start;
}

double Since(const timespec& start)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec - start.tv_sec) + double(now.tv_nsec - start.tv_nsec) / 1e9;
}

} // namespace

int64 SequenceOf(const char* text, size_t length)
{
    return ParseSeq(text, length);
}

// Each batch leaves at its own point on the schedule, not a fixed gap after the last one, so that a late
// batch does not push the rest of the run later.
static SendResult SendOneStream(unsigned short port, uint64 count, double rate, unsigned first, unsigned step)
{
    UdpSender udp(port);
    int sender = udp.Socket();
    int buffer = 4 << 20;
    setsockopt(sender, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof(buffer));

    const size_t length = kLineBytes;
    std::vector<char> datagrams(kBatch * length);
    iovec vectors[kBatch];
    mmsghdr messages[kBatch];
    memset(messages, 0, sizeof(messages));
    for (unsigned i = 0; i < kBatch; i++) {
        // The buffer is never resized, so these pointers hold for the whole run and each batch
        // only rewrites the bytes.
        vectors[i] = { &datagrams[i * length], length };
        messages[i].msg_hdr.msg_iov = &vectors[i];
        messages[i].msg_hdr.msg_iovlen = 1;
    }

    SendResult result;
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (result.sent < count) {
        // At 25000 a second, batches of 32 fall due 1.28 ms apart. A due time already past returns
        // at once, so a late sender catches up.
        timespec due = Add(start, double(result.sent) / rate);
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
        unsigned batch = unsigned(count - result.sent < kBatch ? count - result.sent : kBatch);
        for (unsigned i = 0; i < batch; i++)
            FormatLine(&datagrams[i * length], first + (result.sent + i) * step);
        unsigned done = 0;
        while (done < batch) {
            // The kernel may take only part of a batch; the loop goes on from the first message
            // not yet sent.
            int sent = sendmmsg(sender, messages + done, batch - done, 0);
            if (sent <= 0) {
                perror("sendmmsg");
                result.seconds = Since(start);
                return result;
            }
            done += unsigned(sent);
        }
        result.sent += batch;
    }
    result.seconds = Since(start);
    return result;
}

SendResult SendPaced(unsigned short port, uint64 count, double rate, unsigned senders)
{
    std::vector<SendResult> results(senders);
    std::vector<std::thread> threads;
    for (unsigned k = 0; k < senders; k++) {
        // The first senders take the remainder: 10 over 4 gives 3, 3, 2 and 2, which together
        // cover 0 to 9 exactly once.
        uint64 share = count / senders + (k < count % senders ? 1 : 0);
        threads.emplace_back(
            [&, k, share] { results[k] = SendOneStream(port, share, rate / senders, k, senders); });
    }
    SendResult total;
    for (unsigned k = 0; k < senders; k++) {
        threads[k].join();
        total.sent += results[k].sent;
        // The streams run side by side, so the slowest one gives the duration; adding them would
        // understate the rate.
        if (results[k].seconds > total.seconds)
            total.seconds = results[k].seconds;
    }
    return total;
}
