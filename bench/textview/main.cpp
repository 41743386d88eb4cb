// Fills a text view laid out as the log window's with ten million lines of the realistic syslog corpus
// (bench/corpus), appended the way the log window appends them, and reports:
//   - lines per second, sustained over the whole fill (the packer threads run meanwhile);
//   - resident memory per line against the bytes of the line, right after the fill and once every full
//     block is packed;
//   - the time to draw a frame of the window at ten million lines against the same at 100 lines;
//   - the worst time to paint after a jump to anywhere in the log (blocks not yet decoded);
//   - select-all and copy, read back the way a paste reads it (chunk by chunk from a snapshot), checked
//     byte for byte against the corpus;
//   - how fast a snapshot's runs are visited, on 1 to 8 threads (what a search builds on).
// Targets: at least 2 M lines/s; memory at most 0.35 x the text; a frame at 10 M lines within 1.5 x a frame
// at 100 lines; a jump paints within one frame (16.7 ms).
//
// With --incompressible, the lines are random printable bytes instead (nothing to pack), and the target is
// memory at most 1.1 x the text + 16 bytes a line.
//
// Usage: bench_textview [--incompressible] [lines]   (default 10000000)

#include "Corpus.h"
#include "CountingTarget.h"
#include "LineRing.h"
#include "LogWindow.h"
#include "Measure.h"

#include <TextSnapshot.h>

#include "BlockPacker.h"
#include "ViewAccess.h"
#include "WindowAccess.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using bench::Now;

const int kFrames = 20000;
const int kJumps = 300;

using bench::LogWindow;

bench::LineRing MakeRing(bool incompressible)
{
    std::mt19937_64 random(42);
    return bench::LineRing([&](int64 n, std::string& line) {
        if (!incompressible) {
            bench::Corpus::Line(n, line);
            return;
        }
        line.resize(120);
        for (char& c : line)
            c = char(' ' + random() % 95);
    });
}

// The median time of a frame that redraws the whole window.
double FrameTime(LogWindow& log, int64* bytesDrawn)
{
    std::vector<double> times;
    times.reserve(kFrames);
    CountingTarget target;
    BRect bounds = log.window->Bounds();
    for (int i = 0; i < kFrames; i++) {
        double start = Now();
        kit::ViewAccess::DrawTree(kit::WindowAccess::TopView(log.window), &target, bounds);
        times.push_back(Now() - start);
    }
    *bytesDrawn = target.bytes / kFrames;
    std::nth_element(times.begin(), times.begin() + kFrames / 2, times.end());
    return times[kFrames / 2];
}

// The worst paint right after a jump to a random line, as dragging the thumb does: the blocks on screen are
// mostly not decoded yet.
double WorstJump(LogWindow& log)
{
    std::mt19937_64 random(7);
    CountingTarget target;
    BRect bounds = log.window->Bounds();
    double worst = 0;
    int64 lines = log.text->CountLines();
    for (int i = 0; i < kJumps; i++) {
        int64 line = int64(random() % uint64(lines));
        double start = Now();
        log.text->ScrollToOffset(log.text->OffsetAt(line));
        kit::ViewAccess::DrawTree(kit::WindowAccess::TopView(log.window), &target, bounds);
        worst = std::max(worst, Now() - start);
    }
    log.text->ScrollToOffset(log.text->TextLength());
    return worst;
}

// Select-all and copy, read as a paste reads it: 256 KiB at a time from the copy's snapshot. True when every
// byte is the corpus's.
bool CopyMatches(LogWindow& log, const bench::LineRing& ring, int64 lines, double* seconds)
{
    log.text->SelectAll();
    log.text->Copy();
    kit::TextRange copy = log.text->SelectedRange();
    const int64 kChunk = 256 * 1024;
    std::vector<char> chunk(kChunk);
    std::string expected; // the corpus's bytes from where the chunk starts
    int64 line = 0;
    bool same = copy.text != nullptr && copy.Length() == log.text->TextLength();
    double start = Now();
    for (int64 offset = 0; same && offset < copy.Length(); offset += kChunk) {
        int64 length = std::min(kChunk, copy.Length() - offset);
        copy.text->Copy(copy.start + offset, length, chunk.data());
        while (int64(expected.size()) < length && line < lines) {
            expected += ring.Line(line++);
            expected += '\n';
        }
        same = int64(expected.size()) >= length && memcmp(chunk.data(), expected.data(), size_t(length)) == 0;
        expected.erase(0, size_t(length));
    }
    *seconds = Now() - start;
    log.text->Select(log.text->TextLength(), log.text->TextLength());
    return same && line == lines && expected.empty();
}

// Visits every run of a snapshot on `threads` threads, each its share of the text, looking for a string
// that is not there as a plain search would; the bytes per second.
double VisitRate(const kit::TextSnapshot& snapshot, int threads)
{
    std::atomic<int64> found { 0 };
    int64 length = snapshot.Length();
    double start = Now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; t++) {
        workers.emplace_back([&, t] {
            int64 from = length / threads * t;
            int64 to = t + 1 == threads ? length : length / threads * (t + 1);
            int64 hits = 0;
            snapshot.VisitRuns(from, to, [&](std::string_view run, int64) {
                hits += run.find("no such text in the log") != std::string_view::npos;
                return true;
            });
            found += hits;
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    double seconds = Now() - start;
    return found == 0 ? double(length) / seconds : 0;
}

const char* Verdict(bool met)
{
    return met ? "met" : "MISSED";
}

} // namespace

int main(int argc, char** argv)
{
    bool incompressible = argc > 1 && strcmp(argv[1], "--incompressible") == 0;
    if (incompressible) {
        argc--;
        argv++;
    }
    const int64 lines = argc > 1 ? atoll(argv[1]) : 10000000;
    const int64 shortLog = 100;

    bench::LineRing ring = MakeRing(incompressible);
    LogWindow small;
    for (int64 i = 0; i < shortLog; i++)
        small.Append(ring.Line(i).data(), int32(ring.Line(i).size()));

    LogWindow big;
    int64 residentBefore = bench::Resident("bench_textview");
    double start = Now();
    int64 payload = 0;
    for (int64 i = 0; i < lines; i++) {
        std::string_view line = ring.Line(i);
        big.Append(line.data(), int32(line.size()));
        payload += int64(line.size()) + 1;
    }
    double seconds = Now() - start;
    int64 grownAtOnce = bench::Resident("bench_textview") - residentBefore;
    double packStart = Now();
    kit::BlockPacker::WaitUntilIdle(600'000'000);
    double packBehind = Now() - packStart;
    int64 grown = bench::Resident("bench_textview") - residentBefore;

    int64 smallBytes = 0;
    int64 bigBytes = 0;
    double smallFrame = FrameTime(small, &smallBytes);
    double bigFrame = FrameTime(big, &bigBytes);
    double jump = WorstJump(big);
    double copySeconds = 0;
    bool copyExact = CopyMatches(big, ring, lines, &copySeconds);

    double rate = double(lines) / seconds;
    double textPerLine = double(payload) / double(lines);
    double perLine = double(grown) / double(lines);
    double ratio = bigFrame / smallFrame;

    printf("text view, %lld %s lines of %.1f bytes on average (with the newline)\n", (long long)lines,
        incompressible ? "random printable" : "corpus", textPerLine);
    printf("  lines in the view:        %lld\n", (long long)big.text->CountLines());
    printf("  insert rate:              %.2f M lines/s (%.2f s)            target >= 2 M/s: %s\n", rate / 1e6,
        seconds, Verdict(rate >= 2e6));
    printf("  packing done:             %.2f s after the last line\n", packBehind);
    printf("  resident memory per line: %.1f bytes right after the fill = %.3f x\n",
        double(grownAtOnce) / double(lines), double(grownAtOnce) / double(lines) / textPerLine);
    printf("                            %.1f bytes once packed = %.3f x\n", perLine, perLine / textPerLine);
    if (incompressible) {
        double budget = 1.1 * textPerLine + 16;
        printf("                            budget 1.1 x text + 16 B = %.1f bytes         %s\n", budget,
            Verdict(perLine <= budget));
    } else {
        printf("                            target <= 0.35 x:                      %s\n",
            Verdict(perLine <= 0.35 * textPerLine));
    }
    printf("  frame, %lld lines:         %.2f us (%lld bytes of text drawn)\n", (long long)shortLog,
        smallFrame * 1e6, (long long)smallBytes);
    printf("  frame, %lld lines:    %.2f us (%lld bytes of text drawn)\n", (long long)lines, bigFrame * 1e6,
        (long long)bigBytes);
    printf("  frame ratio:              %.2f x                             target <= 1.5 x: %s\n", ratio,
        Verdict(ratio <= 1.5));
    printf("  worst paint after a jump: %.2f ms over %d jumps               target <= 16.7 ms: %s\n",
        jump * 1e3, kJumps, Verdict(jump <= 1.0 / 60));
    printf("  select-all + copy:        %s, read back and checked in %.2f s (%.0f MB/s)\n",
        copyExact ? "every byte exact" : "BYTES DIFFER", copySeconds, double(payload) / copySeconds / 1e6);
    std::shared_ptr<const kit::TextSnapshot> snapshot = big.text->Snapshot();
    for (int threads : { 1, 4, 8 }) {
        double visit = VisitRate(*snapshot, threads);
        printf("  snapshot runs visited:    %.2f GB/s on %d thread%s (%.2f s for the whole log)\n",
            visit / 1e9, threads, threads == 1 ? "" : "s", double(payload) / visit);
    }
    return copyExact ? 0 : 1;
}
