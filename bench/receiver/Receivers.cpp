/*
 * Runs one trial of either receiver: opens it on a port the system picks, sends it the paced
 * traffic, waits for the stragglers and returns the counts with the receiving thread's CPU time.
 * In both trials the sequence check belongs to the thread that takes the datagrams in. The trial's
 * own thread follows progress through an atomic copy of the count, and reads the check itself only
 * once it holds the looper's lock or has joined the thread. CPU time is read before the receiver
 * is stopped, while its thread still exists.
 */
#include "Receivers.h"

#include "Syslog.h"

#include <Looper.h>
#include <Message.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

namespace {

// Stands in for the log window: takes each line off its queue and checks its sequence number.
class CountingTarget : public BLooper {
public:
    explicit CountingTarget(unsigned senders)
        : BLooper("CountingTarget")
        , fCheck(senders)
    {
        Run();
    }

    void MessageReceived(BMessage* message) override
    {
        const char* text = message->FindString("log", 0);
        // A message with no text still counts as received, but the -1 also marks it out of order,
        // so the trial can't pass as lossless.
        fCheck.See(text != nullptr ? SequenceOf(text, strlen(text)) : -1);
        fCount.store(fCheck.received, std::memory_order_relaxed);
    }

    std::atomic<uint64> fCount { 0 };
    SequenceCheck fCheck; // the looper's thread only, until it is locked
};

// Once the sender is done: waits until all have come or nothing more has for a while (the rest was lost).
void Drain(uint64 sent, const std::function<uint64()>& count)
{
    uint64 last = count();
    auto quietSince = std::chrono::steady_clock::now();
    // Every change in the count restarts the 300 ms. If 990 of 1000 arrive, this returns about 300
    // ms after the 990th; if all arrive, within one 5 ms poll.
    while (last < sent && std::chrono::steady_clock::now() - quietSince < std::chrono::milliseconds(300)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        uint64 now = count();
        if (now != last)
            quietSince = std::chrono::steady_clock::now();
        last = now;
    }
}

// Time the thread has spent on a CPU, from the scheduler's own count (nanoseconds, unlike /proc/.../stat).
double ThreadSeconds(thread_id thread)
{
    char path[64];
    snprintf(path, sizeof(path), "/proc/self/task/%d/schedstat", int(thread));
    FILE* file = fopen(path, "r");
    unsigned long long nanoseconds = 0;
    if (file != nullptr) {
        if (fscanf(file, "%llu", &nanoseconds) != 1)
            nanoseconds = 0;
        fclose(file);
    }
    return double(nanoseconds) / 1e9;
}

} // namespace

TrialResult RunSyslogTrial(const TrialPlan& plan)
{
    CountingTarget* target = new CountingTarget(plan.senders);
    TSyslog* syslog = new TSyslog(target, new BMessage(MSG_SYSLOG_LINE), 0);
    unsigned short port = syslog->fEndpoint.LocalAddress().Port();

    TrialResult result;
    double cpuBefore = ThreadSeconds(syslog->Thread());
    result.send = SendPaced(port, plan.count, plan.rate, plan.senders);
    // This waits on what the target has handled, not on what the socket has taken, so lines still
    // queued between the two loopers are not mistaken for losses.
    Drain(result.send.sent, [&] { return target->fCount.load(std::memory_order_relaxed); });
    result.receiverSeconds = ThreadSeconds(syslog->Thread()) - cpuBefore;

    syslog->fReceiving = false;
    // Quit() must be called with the looper locked and deletes it, so neither looper is deleted
    // here.
    if (syslog->Lock())
        syslog->Quit();
    if (target->Lock()) {
        // Copied out before Quit(), which destroys the check along with the target.
        result.received = target->fCheck.received;
        result.outOfOrder = target->fCheck.outOfOrder;
        target->Quit();
    }
    return result;
}

TrialResult RunBareTrial(const TrialPlan& plan)
{
    // An IPv4 socket, as the endpoint's own for this traffic: only the receiving differs.
    int receiveBuffer = plan.receiveBuffer;
    int receiver = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // The forced size may exceed the system's limit but needs privilege; without it the plain
    // option is used, which the kernel caps.
    if (setsockopt(receiver, SOL_SOCKET, SO_RCVBUFFORCE, &receiveBuffer, sizeof(receiveBuffer)) != 0)
        setsockopt(receiver, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    // Wakes recvfrom every 100 ms, so that the loop sees the cleared flag and the join can finish
    // when no more datagrams come.
    timeval timeout { 0, 100000 };
    setsockopt(receiver, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    // The address was bound with port 0, so the port the kernel chose has to be read back.
    getsockname(receiver, reinterpret_cast<sockaddr*>(&address), &length);

    std::atomic<bool> receiving { true };
    std::atomic<uint64> received { 0 };
    std::atomic<thread_id> loopThread { -1 };
    SequenceCheck check(plan.senders);
    std::thread loop([&] {
        loopThread = gettid();
        char buffer[1500];
        sockaddr_storage from;
        while (receiving.load(std::memory_order_relaxed)) {
            socklen_t fromLength = sizeof(from);
            ssize_t n = recvfrom(
                receiver, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n > 0) {
                check.See(SequenceOf(buffer, size_t(n)));
                received.store(check.received, std::memory_order_relaxed);
            }
        }
    });

    // Until the thread has stored its id there is no schedstat file to read, and the first CPU
    // reading would be 0.
    while (loopThread == -1)
        std::this_thread::yield();
    TrialResult result;
    double cpuBefore = ThreadSeconds(loopThread);
    result.send = SendPaced(ntohs(address.sin_port), plan.count, plan.rate, plan.senders);
    Drain(result.send.sent, [&] { return received.load(std::memory_order_relaxed); });
    result.receiverSeconds = ThreadSeconds(loopThread) - cpuBefore;
    receiving = false;
    loop.join();
    close(receiver);
    result.received = check.received;
    result.outOfOrder = check.outOfOrder;
    return result;
}
