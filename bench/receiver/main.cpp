// bench_receiver: how fast the syslog receiver can take datagrams without losing any, against the floor of
// a bare recvfrom loop measured in the same run on the same traffic.
//
//   bench_receiver [--count N] [--senders K] [--rates R1,R2,...] [--start R] [--max R] [--repeat K]
//                  [--only bare|syslog]
//
// For each receiver it either runs the listed rates or searches: doubling from --start until a rate loses
// datagrams, then halving the gap between the best lossless rate and the first lossy one three times. With
// --repeat K each rate is run K times and counts as lossless when most runs were.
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
    unsigned repeats = 1;
};

[[noreturn]] void Usage(const char* program)
{
    fprintf(stderr,
        "usage: %s [--count N] [--senders K] [--rates R1,R2,...] [--start R] [--max R] [--repeat K] "
        "[--only bare|syslog]\n",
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
        else if (name == "--repeat")
            options.repeats = unsigned(atoi(value));
        else
            Usage(argv[0]);
    }
    if (options.count == 0 || options.senders == 0 || options.start <= 0 || options.repeats == 0)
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

// Looks for the highest rate at which a receiver loses nothing: either the listed rates, or doubling from
// the start until a rate loses datagrams, then halving the gap between the best lossless rate and the first
// lossy one three times.
class RateSearch {
public:
    explicit RateSearch(const Options& options)
        : fRates(options.rates)
        , fRate(options.start)
        , fMax(options.max)
    {
    }

    bool Done() const
    {
        if (!fRates.empty())
            return fNext >= fRates.size();
        return fWorst == 0 ? fRate > fMax : fSteps >= 3;
    }

    double NextRate() const
    {
        if (!fRates.empty())
            return fRates[fNext];
        if (fWorst == 0)
            return fRate;
        return fBest > 0 ? (fBest + fWorst) / 2 : fWorst / 2;
    }

    void Record(double rate, bool lossless)
    {
        if (lossless && rate > fBest)
            fBest = rate;
        if (!fRates.empty()) {
            fNext++;
        } else if (fWorst == 0) {
            if (lossless)
                fRate *= 2;
            else
                fWorst = rate;
        } else {
            if (!lossless)
                fWorst = rate;
            fSteps++;
        }
    }

    double Best() const { return fBest; }

private:
    std::vector<double> fRates;
    size_t fNext = 0;
    double fRate;
    double fMax;
    double fBest = 0;
    double fWorst = 0;
    int fSteps = 0;
};

// A rate counts as lossless when most of its repeats lost nothing: one hiccup of a busy machine should not
// decide it either way.
bool RunRepeats(const char* name, Trial trial, const TrialPlan& plan, double rate, unsigned repeats)
{
    unsigned lossless = 0;
    for (unsigned i = 0; i < repeats; i++)
        lossless += RunAndPrint(name, trial, plan, rate) ? 1 : 0;
    return 2 * lossless > repeats;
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
    printf(
        "| receiver | asked / s | sent / s  | received / sent       | loss      | reordered | ns / dgm |\n");
    printf(
        "|----------|-----------|-----------|-----------------------|-----------|-----------|----------|\n");
    // The two searches take turns, rate by rate, so that both meet the same spells of load from the rest
    // of the machine.
    RateSearch bare(options);
    RateSearch syslog(options);
    const bool runBare = options.only != "syslog";
    const bool runSyslog = options.only != "bare";
    while ((runBare && !bare.Done()) || (runSyslog && !syslog.Done())) {
        if (runBare && !bare.Done()) {
            double rate = bare.NextRate();
            bare.Record(rate, RunRepeats("bare", RunBareTrial, plan, rate, options.repeats));
        }
        if (runSyslog && !syslog.Done()) {
            double rate = syslog.NextRate();
            syslog.Record(rate, RunRepeats("TSyslog", RunSyslogTrial, plan, rate, options.repeats));
        }
    }

    printf("\nhighest zero-loss rate: bare loop %.0f/s, TSyslog %.0f/s, ratio %.2f (target >= 0.90)\n",
        bare.Best(), syslog.Best(), bare.Best() > 0 ? syslog.Best() / bare.Best() : 0);
    return 0;
}
