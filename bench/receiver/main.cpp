// bench_receiver: how fast the syslog receiver can take datagrams without losing any, against the floor of
// a bare recvfrom loop measured in the same run on the same traffic.
//
//   bench_receiver [--count N] [--senders K] [--rates R1,R2,...] [--start R] [--max R] [--only bare|syslog]
//
// For each receiver it either runs the listed rates or searches: doubling from --start until a trial loses
// datagrams, then halving the gap between the best lossless rate and the first lossy one three times.
// Each row also shows the receiving thread's CPU time per datagram received (ns / dgm), a steadier figure
// than loss on a machine that is busy with other work.

#include "Receivers.h"

#include <NetEndpoint.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Options {
    uint64 count = 1000000;
    unsigned senders = 4;
    std::vector<double> rates;
    double start = 100000;
    double max = 6400000;
    std::string only; // one receiver alone, for profiling
};

[[noreturn]] void Usage(const char* program)
{
    fprintf(stderr, "usage: %s [--count N] [--senders K] [--rates R1,R2,...] [--start R] [--max R] [--only bare|syslog]\n",
        program);
    exit(2);
}

std::vector<double> ParseRates(const char* text)
{
    std::vector<double> rates;
    for (const char* p = text; *p != '\0';) {
        char* end;
        double rate = strtod(p, &end);
        if (end == p)
            break;
        rates.push_back(rate);
        p = *end == ',' ? end + 1 : end;
    }
    return rates;
}

Options Parse(int argc, char** argv)
{
    Options options;
    if (argc % 2 == 0)
        Usage(argv[0]);
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--count")
            options.count = strtoull(value, nullptr, 10);
        else if (name == "--senders")
            options.senders = unsigned(atoi(value));
        else if (name == "--start")
            options.start = atof(value);
        else if (name == "--max")
            options.max = atof(value);
        else if (name == "--rates")
            options.rates = ParseRates(value);
        else if (name == "--only")
            options.only = value;
        else
            Usage(argv[0]);
    }
    if (options.count == 0 || options.senders == 0 || options.start <= 0)
        Usage(argv[0]);
    return options;
}

using Trial = TrialResult (*)(const TrialPlan&);

// Runs one trial and prints its row; true when nothing was lost or reordered.
bool RunAndPrint(const char* name, Trial trial, TrialPlan plan, double rate)
{
    plan.rate = rate;
    TrialResult result = trial(plan);
    double sentRate = result.send.seconds > 0 ? double(result.send.sent) / result.send.seconds : 0;
    double lost = double(result.send.sent - result.received);
    double loss = result.send.sent > 0 ? 100.0 * lost / double(result.send.sent) : 0;
    double cpuPerDatagram = result.received > 0 ? 1e9 * result.receiverSeconds / double(result.received) : 0;
    printf("| %-8s | %9.0f | %9.0f | %9llu / %-9llu | %7.3f %% | %9llu | %8.0f |\n", name, rate, sentRate,
        (unsigned long long)result.received, (unsigned long long)result.send.sent, loss,
        (unsigned long long)result.outOfOrder, cpuPerDatagram);
    fflush(stdout);
    return result.Lossless();
}

// The highest rate at which a trial lost nothing.
double Search(const char* name, Trial trial, const TrialPlan& plan, const Options& options)
{
    double best = 0;
    if (!options.rates.empty()) {
        for (double rate : options.rates) {
            if (RunAndPrint(name, trial, plan, rate) && rate > best)
                best = rate;
        }
        return best;
    }
    double worst = 0;
    for (double rate = options.start; rate <= options.max; rate *= 2) {
        if (!RunAndPrint(name, trial, plan, rate)) {
            worst = rate;
            break;
        }
        best = rate;
    }
    for (int step = 0; worst > 0 && step < 3; step++) {
        double rate = best > 0 ? (best + worst) / 2 : worst / 2;
        if (RunAndPrint(name, trial, plan, rate))
            best = rate;
        else
            worst = rate;
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    Options options = Parse(argc, argv);
    TrialPlan plan;
    plan.count = options.count;
    plan.rate = 0;
    plan.senders = options.senders;
    // The bare loop gets the receive buffer the endpoint gets, so that only the receiving differs.
    plan.receiveBuffer = BNetEndpoint(SOCK_DGRAM).ReceiveBufferSize() / 2;

    printf("%llu datagrams of ~120 bytes per trial from %u paced senders; receive buffer %d KiB asked "
           "(the kernel doubles it)\n\n",
        (unsigned long long)plan.count, plan.senders, plan.receiveBuffer / 1024);
    printf("| receiver | asked / s | sent / s  | received / sent       | loss      | reordered | ns / dgm |\n");
    printf("|----------|-----------|-----------|-----------------------|-----------|-----------|----------|\n");
    double bare = options.only != "syslog" ? Search("bare", RunBareTrial, plan, options) : 0;
    double syslog = options.only != "bare" ? Search("TSyslog", RunSyslogTrial, plan, options) : 0;

    printf("\nhighest zero-loss rate: bare loop %.0f/s, TSyslog %.0f/s, ratio %.2f (target >= 0.90)\n", bare,
        syslog, bare > 0 ? syslog / bare : 0);
    return 0;
}
