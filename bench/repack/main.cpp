// A log's cold blocks packed again (kit/text/BlockRepacker.h): fills a text view laid out as the log
// window's with the corpus (bench/corpus) or the harsh mix (bench/harsh), appended as the log window
// appends, its blocks packed as they fill, and reports:
//   - resident memory per line against the bytes of the line, once packed and once re-packed;
//   - reading back before the re-packing, while it runs and after: the paint after a jump to a random line
//     (scrolling), a pass over the whole log on 1 and 4 threads (finding), select-all and copy read back as
//     a paste reads it (copying, checked byte for byte after), and frames drawn at the end of the log;
//   - what the re-packing took: its time, its threads' CPU and how often they woke;
//   - the process once it is done: its CPU and its packing threads' wake-ups over five seconds.
// Blocks count as cold a second after their last read here (a minute in the program).
// Targets: memory at most 0.15 x the text on the corpus, 0.30 x on the harsh mix; reading a cold block back
// within 1.5 x of before; no frame drawn while re-packing takes a frame interval; idle CPU zero after.
//
// Usage: bench_repack [--harsh] [lines]   (default 10000000 of the corpus, 3000000 of the harsh mix)

#include "Corpus.h"
#include "CountingTarget.h"
#include "Harsh.h"
#include "LineRing.h"
#include "LogWindow.h"
#include "Measure.h"

#include <TextSnapshot.h>

#include "BlockPacker.h"
#include "BlockRepacker.h"
#include "BufferDocument.h"
#include "ViewAccess.h"
#include "WindowAccess.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using bench::LogWindow;
using bench::Now;

const int kJumps = 200;

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

double Worst(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

double Frame(LogWindow& log)
{
    static CountingTarget target;
    double start = Now();
    kit::ViewAccess::DrawTree(kit::WindowAccess::TopView(log.window), &target, log.window->Bounds());
    return Now() - start;
}

// Frames drawn as a window paints them, a frame interval apart.
std::vector<double> PacedFrames(LogWindow& log, int count)
{
    std::vector<double> times;
    for (int i = 0; i < count; i++) {
        times.push_back(Frame(log));
        std::this_thread::sleep_for(std::chrono::microseconds(16667));
    }
    return times;
}

// The paint right after a jump to a random line, as dragging the thumb does; the view goes back to the end.
std::vector<double> Jumps(LogWindow& log, int count, uint64 seed)
{
    std::mt19937_64 random(seed);
    std::vector<double> times;
    int64 lines = log.text->CountLines();
    for (int i = 0; i < count; i++) {
        int64 line = int64(random() % uint64(lines));
        double start = Now();
        log.text->ScrollToOffset(log.text->OffsetAt(line));
        Frame(log);
        times.push_back(Now() - start);
    }
    log.text->ScrollToOffset(log.text->TextLength());
    return times;
}

// Every run of the log visited on `threads` threads, looking for text that is not there, as a search does.
double Find(LogWindow& log, int threads)
{
    std::shared_ptr<const kit::TextSnapshot> snapshot = log.text->Snapshot();
    int64 length = snapshot->Length();
    std::atomic<int64> found { 0 };
    double start = Now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; t++) {
        workers.emplace_back([&, t] {
            int64 from = length / threads * t;
            int64 to = t + 1 == threads ? length : length / threads * (t + 1);
            snapshot->VisitRuns(from, to, [&](std::string_view run, int64) {
                found += run.find("no such text in the log") != std::string_view::npos;
                return true;
            });
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    return found == 0 ? Now() - start : 0;
}

// Select-all and copy, read as a paste reads it, 256 KiB at a time; the time of the reads alone. With
// `ring`, every byte is checked against the lines appended, and a difference makes the result negative.
double Copy(LogWindow& log, const bench::LineRing* ring, int64 lines)
{
    log.text->SelectAll();
    log.text->Copy();
    kit::TextRange copy = log.text->SelectedRange();
    log.text->Select(log.text->TextLength(), log.text->TextLength());
    const int64 kChunk = 256 * 1024;
    std::vector<char> chunk(kChunk);
    std::string expected;
    int64 line = 0;
    double seconds = 0;
    bool same = copy.text != nullptr && copy.Length() == log.text->TextLength();
    for (int64 offset = 0; same && offset < copy.Length(); offset += kChunk) {
        int64 length = std::min(kChunk, copy.Length() - offset);
        double start = Now();
        copy.text->Copy(copy.start + offset, length, chunk.data());
        seconds += Now() - start;
        if (ring == nullptr)
            continue;
        while (int64(expected.size()) < length && line < lines) {
            expected += ring->Line(line++);
            expected += '\n';
        }
        same = memcmp(chunk.data(), expected.data(), size_t(length)) == 0;
        expected.erase(0, size_t(length));
    }
    return same ? seconds : -seconds;
}

struct Reading {
    double jumpMedian, jumpWorst, find1, find4, copy;
};

Reading ReadBack(LogWindow& log, uint64 seed)
{
    std::vector<double> jumps = Jumps(log, kJumps, seed);
    return { Median(jumps), Worst(jumps), Find(log, 1), Find(log, 4), Copy(log, nullptr, 0) };
}

// The kernel's count of one kind of thread's CPU time (s) and voluntary wake-ups, over its threads.
struct ThreadUse {
    double cpu = 0;
    int64 wakeups = 0;
};

ThreadUse Use(const char* name)
{
    ThreadUse use;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return use;
    long ticks = sysconf(_SC_CLK_TCK);
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        std::string base = std::string("/proc/self/task/") + entry->d_name;
        char comm[64] = {};
        FILE* file = fopen((base + "/comm").c_str(), "r");
        if (file == nullptr)
            continue;
        bool match = fgets(comm, sizeof comm, file) != nullptr
            && (name == nullptr || strncmp(comm, name, strlen(name)) == 0);
        fclose(file);
        if (!match)
            continue;
        if ((file = fopen((base + "/stat").c_str(), "r")) != nullptr) {
            char text[1024] = {};
            size_t got = fread(text, 1, sizeof text - 1, file);
            text[got] = '\0';
            fclose(file);
            unsigned long user = 0;
            unsigned long system = 0;
            if (const char* after = strrchr(text, ')'))
                sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system);
            use.cpu += double(user + system) / double(ticks);
        }
        if ((file = fopen((base + "/status").c_str(), "r")) != nullptr) {
            char text[256];
            while (fgets(text, sizeof text, file) != nullptr) {
                long long count = 0;
                if (sscanf(text, "voluntary_ctxt_switches: %lld", &count) == 1)
                    use.wakeups += count;
            }
            fclose(file);
        }
    }
    closedir(tasks);
    return use;
}

// What the log's blocks hold, per line, packed or raw, and how many of them are re-packed.
double StoredPerLine(LogWindow& log, int64 lines, int64* repacked)
{
    std::shared_ptr<kit::TextDocument> document = log.text->Document();
    auto* buffer = dynamic_cast<const kit::BufferDocument*>(document.get());
    if (buffer == nullptr)
        return 0;
    *repacked = buffer->Buffer().CountRepackedBlocks();
    return double(buffer->Buffer().StoredBytes()) / double(lines);
}

const char* Verdict(bool met)
{
    return met ? "met" : "MISSED";
}

void PrintReading(const char* when, const Reading& r)
{
    printf("  %-22s jump paint %.2f ms (worst %.2f)  find 1 thread %.3f s, 4 threads %.3f s  copy %.3f s\n",
        when, r.jumpMedian * 1e3, r.jumpWorst * 1e3, r.find1, r.find4, r.copy);
}

} // namespace

int main(int argc, char** argv)
{
    bool harsh = argc > 1 && strcmp(argv[1], "--harsh") == 0;
    if (harsh) {
        argc--;
        argv++;
    }
    const int64 lines = argc > 1 ? atoll(argv[1]) : harsh ? 3000000 : 10000000;
    const double target = harsh ? 0.30 : 0.15;

    kit::BlockRepacker::SetColdAfter(3600'000'000); // nothing goes cold while the log fills
    bench::LineRing ring([&](int64 n, std::string& line) {
        if (harsh)
            bench::Harsh::Line(n, line);
        else
            bench::Corpus::Line(n, line);
    });
    LogWindow log;
    int64 residentBefore = bench::Resident("bench_repack");
    int64 payload = 0;
    double start = Now();
    for (int64 i = 0; i < lines; i++) {
        std::string_view line = ring.Line(i);
        log.Append(line.data(), int32(line.size()));
        payload += int64(line.size()) + 1;
    }
    double fill = Now() - start;
    kit::BlockPacker::WaitUntilIdle(600'000'000);
    double textPerLine = double(payload) / double(lines);
    double packed = double(bench::Resident("bench_repack") - residentBefore) / double(lines);
    int64 repackedBlocks = 0;
    double storedPacked = StoredPerLine(log, lines, &repackedBlocks);

    std::vector<double> idleFrames = PacedFrames(log, 300);
    Reading before = ReadBack(log, 1);
    // Reading has the readers' buffers made (a few MiB), which the figure after re-packing holds too.
    double packedRead = double(bench::Resident("bench_repack") - residentBefore) / double(lines);

    // Re-packing, and reading on meanwhile: frames at the end of the log, jumps, searches.
    ThreadUse packersBefore = Use("BlockRepacker");
    kit::BlockRepacker::SetColdAfter(1'000'000);
    double repackStart = Now();
    std::vector<double> busyFrames;
    std::vector<double> busyJumps;
    std::vector<double> busyFinds;
    uint64 seed = 2;
    double lastRead = Now();
    while (!kit::BlockRepacker::WaitUntilIdle(0)) {
        std::vector<double> frames = PacedFrames(log, 20);
        busyFrames.insert(busyFrames.end(), frames.begin(), frames.end());
        // A search reads every block, which keeps them all from going cold for a while: one every few
        // seconds lets the re-packing go on between.
        if (Now() - lastRead < 4)
            continue;
        std::vector<double> jumps = Jumps(log, 10, seed++);
        busyJumps.insert(busyJumps.end(), jumps.begin(), jumps.end());
        busyFinds.push_back(Find(log, 4));
        lastRead = Now();
    }
    double repack = Now() - repackStart;
    ThreadUse packersAfter = Use("BlockRepacker");
    sleep(1); // the heap given back once the re-packers are done
    double repacked = double(bench::Resident("bench_repack") - residentBefore) / double(lines);
    double storedRepacked = StoredPerLine(log, lines, &repackedBlocks);
    Reading after = ReadBack(log, 1);
    std::vector<double> afterFrames = PacedFrames(log, 300);
    idleFrames.insert(idleFrames.end(), afterFrames.begin(), afterFrames.end());
    double copyChecked = Copy(log, &ring, lines);

    // The re-packers may still be waiting out a block's while, read during the re-packing, to find it
    // gone: a wake-up each at most, within a while of the last read.
    sleep(2);
    ThreadUse idleStart = Use(nullptr);
    ThreadUse packingStart = Use("Block");
    sleep(5);
    ThreadUse idleEnd = Use(nullptr);
    ThreadUse packingEnd = Use("Block");

    printf("log of %lld %s lines, %.1f bytes on average with the newline, %.0f MB, filled in %.1f s\n",
        (long long)lines, harsh ? "harsh-mix" : "corpus", textPerLine, double(payload) / 1e6, fill);
    printf("  memory per line, packed:     %.1f B = %.3f x; once read back, %.1f B = %.3f x\n", packed,
        packed / textPerLine, packedRead, packedRead / textPerLine);
    printf("  memory per line, re-packed:  %.1f B = %.3f x                  target <= %.2f x: %s\n", repacked,
        repacked / textPerLine, target, Verdict(repacked <= target * textPerLine));
    printf(
        "  the blocks' own bytes per line: %.1f B = %.3f x packed, %.1f B = %.3f x re-packed (%lld blocks of "
        "%lld)\n",
        storedPacked, storedPacked / textPerLine, storedRepacked, storedRepacked / textPerLine,
        (long long)repackedBlocks, (long long)((payload + (1 << 20) - 1) >> 20));
    printf(
        "  re-packing took %.1f s, %.1f s of its threads' CPU (%.1f MB/s a thread's second), %lld wake-ups\n",
        repack, packersAfter.cpu - packersBefore.cpu,
        double(payload) / 1e6 / (packersAfter.cpu - packersBefore.cpu),
        (long long)(packersAfter.wakeups - packersBefore.wakeups));
    printf("  reading back:\n");
    PrintReading("before re-packing", before);
    printf("  %-22s jump paint %.2f ms (worst %.2f)  find 4 threads %.3f s (worst %.3f), %zu of each\n",
        "while re-packing", Median(busyJumps) * 1e3, Worst(busyJumps) * 1e3, Median(busyFinds),
        Worst(busyFinds), busyFinds.size());
    PrintReading("after re-packing", after);
    double jumpRatio = after.jumpMedian / before.jumpMedian;
    double findRatio = std::max(after.find1 / before.find1, after.find4 / before.find4);
    double copyRatio = after.copy / before.copy;
    printf("  cold reads after / before: jump %.2f x, find %.2f x, copy %.2f x   target <= 1.5 x: %s\n",
        jumpRatio, findRatio, copyRatio, Verdict(jumpRatio <= 1.5 && findRatio <= 1.5 && copyRatio <= 1.5));
    printf("  copy read back after re-packing: %s\n", copyChecked >= 0 ? "every byte exact" : "BYTES DIFFER");
    printf(
        "  frame at the end of the log, a frame interval apart: %.2f us before and after re-packing (worst "
        "%.2f us), %.2f us while re-packing (worst %.2f us)   target: worst within the 16.7 ms interval: "
        "%s\n",
        Median(idleFrames) * 1e6, Worst(idleFrames) * 1e6, Median(busyFrames) * 1e6, Worst(busyFrames) * 1e6,
        Verdict(Worst(busyFrames) < 1.0 / 60));
    double idleCpu = idleEnd.cpu - idleStart.cpu;
    int64 idleWakeups = packingEnd.wakeups - packingStart.wakeups;
    printf("  idle for 5 s after: %.2f s of CPU, %lld wake-ups of the packing threads   target 0: %s\n",
        idleCpu, (long long)idleWakeups, Verdict(idleCpu < 0.01 && idleWakeups == 0));
    return copyChecked >= 0 ? 0 : 1;
}
