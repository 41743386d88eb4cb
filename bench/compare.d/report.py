#!/usr/bin/env python3
"""Turns bench/compare's data into one markdown table (medians of the repeats, with their spread), the verdict
on each target, its section of bench/RESULTS.md, bench/loss.png, and the headline rows in the README.

RESULTS.md holds the sections of other benchmarks too (the text storage's, the find's): only this one's
section, the one under HEADING, is replaced; the others stay as they are, in their places. The README's
headline table is the text between the two MARKERS lines; a README without them is left alone.

usage: report.py DATA_DIR RESULTS_MD LOSS_PNG [README_MD]
       report.py --rates DATA_DIR RESULTS_MD [README_MD]   (bench/compare --rates: its own section and rows)
"""
import csv
import statistics
import sys
from collections import defaultdict
from pathlib import Path

LINE_BYTES = 120
HEADING = "# Kelvane against the usual ways to watch network syslog"
MARKERS = ("<!-- bench/compare: headline rows -->", "<!-- bench/compare: end of headline rows -->")
HEADLINE_PEERS = ["recvmmsg", "kelvane", "socat", "rsyslog", "syslogng", "xterm"]
ORDER = ["floor", "recvmmsg", "recvmmsg_dual", "recvmmsg_from", "kelvane", "kelvane_matches", "socat", "rsyslog",
         "syslogng", "xterm"]
KELVANES = ("kelvane", "kelvane_matches")  # the program alone, and with the Matches windows of --matches open
TITLES = {
    "floor": "floor: recvfrom loop",
    "recvmmsg": "recvmmsg loop, IPv4 socket",
    "recvmmsg_dual": "recvmmsg loop, dual-stack socket",
    "recvmmsg_from": "recvmmsg loop, IPv4, senders' addresses",
    "kelvane": "Kelvane",
    "kelvane_matches": "Kelvane, Matches windows open",
    "socat": "socat → file",
    "rsyslog": "rsyslog imudp → file",
    "syslogng": "syslog-ng udp() → file",
    "xterm": "xterm ← socat",
}


def rows(path, names):
    if not path.exists():
        return []
    with path.open() as f:
        return [dict(zip(names, r)) for r in csv.reader(f, delimiter="\t")]


def number(text):
    try:
        return float(text)
    except (TypeError, ValueError):
        return None


def summary(values, scale=1.0, digits=0):
    """'median (min–max)' of the values, or '—'."""
    values = [v * scale for v in values if v is not None]
    if not values:
        return "—"
    fmt = f"{{:.{digits}f}}"
    median = fmt.format(statistics.median(values))
    if len(values) == 1:
        return median
    return f"{median} ({fmt.format(min(values))}–{fmt.format(max(values))})"


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


class Results:
    def __init__(self, data):
        self.machine = dict(
            line.split("=", 1) for line in (data / "machine").read_text().splitlines() if "=" in line
        )
        self.settings = dict(kv.split("=", 1) for kv in self.machine.get("count", "").split() if "=" in kv)
        self.count = self.machine.get("count", "").split()[0]
        self.trials = rows(data / "trials.tsv",
                           ["name", "repeat", "asked", "sent", "distinct", "loss", "ok", "cpu", "memory", "rcvbuf"])
        self.searches = rows(data / "search.tsv", ["name", "repeat", "rate", "top", "how"])
        self.extras = rows(data / "extras.tsv",
                           ["name", "repeat", "map", "wakeups", "idle_cpu", "p50_200", "p99_200", "settle_200",
                            "p50_10k", "p99_10k", "settle_10k", "exit", "status", "flood_fps", "flood_gap"])
        self.held = rows(data / "memory.tsv", ["name", "repeat", "rate", "lines", "memory"])
        self.ceiling = [number(c["rate"]) for c in rows(data / "ceiling.tsv", ["repeat", "rate", "streams"])]
        self.threads = rows(data / "threads.tsv", ["name", "repeat", "asked", "thread", "cpu"])
        self.names = [n for n in ORDER if any(s["name"] == n for s in self.searches)]

    def zero_loss(self, name):
        return [number(s["rate"]) for s in self.searches if s["name"] == name]

    def limited(self, name):
        return any(s["how"] == "limited" for s in self.searches if s["name"] == name)

    def best_trials(self, name):
        """Per repeat, the trial at the highest zero-loss rate."""
        best = []
        for s in self.searches:
            if s["name"] != name or number(s["rate"]) == 0:
                continue
            asked = "0" if s["how"] == "limited" else s["rate"]
            for t in self.trials:
                if t["name"] == name and t["repeat"] == s["repeat"] and t["asked"] == asked and t["ok"] == "1":
                    best.append(t)
                    break
        return best

    def top_trials(self, name):
        return [t for t in self.trials if t["name"] == name and t["asked"] == "0"]

    def cpu_per_line(self, name):
        return [number(t["cpu"]) / int(t["distinct"]) * 1e6 for t in self.best_trials(name) if int(t["distinct"])]

    def memory_per_line(self, name):
        return [number(t["memory"]) for t in self.best_trials(name) if number(t["memory"]) is not None]

    def extra(self, key, name="kelvane"):
        return [number(e[key]) for e in self.extras if e["name"] == name]

    def statuses(self, name="kelvane"):
        return sorted({e["status"] for e in self.extras if e["name"] == name})

    def held_memory(self, name="kelvane"):
        return [number(h["memory"]) for h in self.held if h["name"] == name]


def receiver_table(r):
    floor = median(r.zero_loss("floor"))
    loop = median(r.zero_loss("recvmmsg"))
    head = "| Measure | " + " | ".join(TITLES[n] for n in r.names) + " |"
    rule = "|---|" + "---|" * len(r.names)
    lines = [head, rule]

    def add(measure, cell):
        lines.append(f"| {measure} | " + " | ".join(cell(n) for n in r.names) + " |")

    def zero_loss(n):
        text = summary(r.zero_loss(n), 1e-3, 0)
        return ("≥ " + text + " (sender's limit)") if r.limited(n) else text

    add("highest zero-loss rate, k lines/s", zero_loss)
    add("× the floor's", lambda n: "—" if not floor else summary([v / floor for v in r.zero_loss(n)], 1, 2))
    add("× the recvmmsg loop's (IPv4)",
        lambda n: "—" if not loop else summary([v / loop for v in r.zero_loss(n)], 1, 2))
    add("loss at the sender's top rate, %", lambda n: summary([number(t["loss"]) for t in r.top_trials(n)], 100, 2))
    add("sender's top rate, k lines/s", lambda n: summary([number(t["sent"]) for t in r.top_trials(n)], 1e-3, 0))
    add("CPU per line at the zero-loss rate, µs", lambda n: summary(r.cpu_per_line(n), 1, 2))
    add("memory per line held after the zero-loss trial, bytes", lambda n: summary(r.memory_per_line(n), 1, 1)
        if n in KELVANES + ("xterm",) else "—")
    if r.held:
        rate = r.held[0]["rate"]
        add(f"memory per line held, lines sent at {int(rate) // 1000} k/s, bytes",
            lambda n: summary(r.held_memory(n), 1, 1) if n in KELVANES else "—")
    add("receive buffer (kernel), MiB", lambda n: summary(
        [number(t["rcvbuf"]) for t in r.trials if t["name"] == n], 1 / 2**20, 0))
    if r.extras:
        only = lambda key, digits: (lambda n: summary(r.extra(key, n), 1, digits) if n in KELVANES else "—")
        both = lambda first, second: (
            lambda n: f"{summary(r.extra(first, n), 1, 2)} / {summary(r.extra(second, n), 1, 2)}"
            if n in KELVANES else "—")
        add("latency send → window change at 200/s, p50 / p99, ms", both("p50_200", "p99_200"))
        add("latency send → window change at 10,000/s, p50 / p99, ms", both("p50_10k", "p99_10k"))
        add("window still changing after the last line (10,000/s), ms", only("settle_10k", 1))
        add("frames shown per second under a flood of 500,000/s", only("flood_fps", 1))
        add("longest time between two frames under that flood, ms", only("flood_gap", 1))
        add("exec → window mapped, ms", only("map", 1))
        add("close → exit under flood, ms", only("exit", 1))
        add("idle wake-ups per second (all threads)", only("wakeups", 1))
        add("idle CPU, %", only("idle_cpu", 2))
    return "\n".join(lines)


def limit_table(r):
    """The recvmmsg loops and Kelvane beside what the sender itself can do, so that a rate near the sender's
    ceiling reads as the sender's limit, not the receiver's."""
    ceiling = median(r.ceiling)
    if ceiling is None:
        return ""
    lines = ["| | k lines/s | × the sender's ceiling |", "|---|---|---|",
             f"| sender's ceiling (unpaced, into a socket nobody reads) | {summary(r.ceiling, 1e-3, 0)} | 1.00 |"]
    for name in ("recvmmsg", "recvmmsg_dual", "recvmmsg_from") + KELVANES:
        if name not in r.names:
            continue
        rates = r.zero_loss(name)
        mark = " (sender's limit)" if r.limited(name) else ""
        lines.append(f"| {TITLES[name]}: highest zero-loss rate | {summary(rates, 1e-3, 0)}{mark} | "
                     f"{summary([v / ceiling for v in rates], 1, 2)} |")
    return "\n".join(lines)


def thread_table(r, name="kelvane"):
    """Kelvane's CPU per line at its zero-loss rate, thread by thread."""
    best = r.best_trials(name)
    if not best or not r.threads:
        return ""
    per_thread = defaultdict(list)
    for t in best:
        lines = int(t["distinct"])
        for row in r.threads:
            if row["name"] == name and row["repeat"] == t["repeat"] and row["asked"] == t["asked"] and lines:
                per_thread[row["thread"]].append(number(row["cpu"]) / lines * 1e6)
    if not per_thread:
        return ""
    loop = median(r.cpu_per_line("recvmmsg"))
    heading = ("Where Kelvane's time goes, at its zero-loss rate" if name == "kelvane" else
               "Where Kelvane's time goes with its Matches windows open, at that zero-loss rate")
    out = [f"## {heading}", "",
           "Each thread's CPU time over the lines of the zero-loss trial (threads that did nothing left out).", "",
           "| thread | CPU per line, µs | × the IPv4 recvmmsg loop's whole |", "|---|---|---|"]
    for thread in sorted(per_thread, key=lambda n: -(median(per_thread[n]) or 0)):
        values = per_thread[thread]
        if not median(values):
            continue
        ratio = summary([v / loop for v in values], 1, 2) if loop else "—"
        out.append(f"| {thread} | {summary(values, 1, 2)} | {ratio} |")
    return "\n".join(out)


def profile_table(data):
    """The heaviest functions of each of Kelvane's threads, from perf's report in profile.txt."""
    path = data / "profile.txt"
    if not path.exists():
        return ""
    lines = path.read_text().splitlines()
    rate = lines[0].split("=", 1)[1] if lines and lines[0].startswith("rate=") else "?"
    by_thread = defaultdict(list)
    for line in lines[1:]:
        parts = line.split()
        # "12.3%  THREAD  DSO  [k]  SYMBOL  -  -": the trailing dashes are perf's empty columns.
        while parts and parts[-1] == "-":
            parts.pop()
        if len(parts) < 5 or not parts[0].endswith("%"):
            continue
        share, thread, dso, symbol = float(parts[0][:-1]), parts[1], parts[2], " ".join(parts[4:])
        if symbol.startswith("0x"):
            symbol = dso  # a library without symbols: named by its file
        by_thread[thread].append((share, symbol))
    if not by_thread:
        return ""
    out = [f"## Kelvane under perf, lines sent at {rate}/s", "",
           "Self time of the heaviest functions, in % of all of Kelvane's samples (`bench/compare --profile`).", "",
           "| thread | share | heaviest functions |", "|---|---|---|"]
    for thread, items in sorted(by_thread.items(), key=lambda kv: -sum(s for s, _ in kv[1])):
        total = sum(s for s, _ in items)
        top = ", ".join(f"{sym.replace('|', '/')} {share:.1f}" for share, sym in sorted(items, reverse=True)[:6])
        out.append(f"| {thread} | {total:.1f} % | {top} |")
    return "\n".join(out)


def targets(r):
    """(met: bool|None, text) for each target; None when it could not be measured."""
    out = []
    zl = {n: median(r.zero_loss(n)) for n in r.names}
    k = zl.get("kelvane")

    def verdict(ok, text):
        out.append((ok, text))

    if k is None:
        verdict(None, "Kelvane was not measured: every Kelvane target is open")
        return out
    floor = zl.get("floor")
    if floor:
        verdict(k >= 0.9 * floor, f"zero-loss rate ≥ 0.9 × the floor's: {k / floor:.2f} × ({k:.0f} vs {floor:.0f}/s)")
    for other in ("rsyslog", "syslogng", "xterm"):
        if zl.get(other) is not None:
            verdict(k > zl[other], f"zero-loss rate above {TITLES[other]}'s: {k:.0f} vs {zl[other]:.0f}/s")
    loop = zl.get("recvmmsg")
    ceiling = median(r.ceiling)
    if loop and ceiling:
        verdict(not r.limited("recvmmsg") and ceiling >= 1.2 * loop,
                f"the sender outruns the IPv4 recvmmsg loop (ceiling ≥ 1.2 × its zero-loss rate, no loss-free top "
                f"rate): {ceiling:.0f} vs {loop:.0f}/s")
    if loop:
        verdict(k >= 0.9 * loop, f"zero-loss rate ≥ 0.9 × the IPv4 recvmmsg loop's: {k / loop:.2f} × "
                f"({k:.0f} vs {loop:.0f}/s)")
        kcpu = median(r.cpu_per_line("kelvane"))
        lcpu = median(r.cpu_per_line("recvmmsg"))
        if kcpu and lcpu:
            verdict(kcpu <= 1.5 * lcpu, f"CPU per line ≤ 1.5 × the IPv4 recvmmsg loop's: {kcpu / lcpu:.2f} × "
                    f"({kcpu:.2f} vs {lcpu:.2f} µs)")
    at_rate = median(r.memory_per_line("kelvane"))
    gentle = median(r.held_memory())
    memory = gentle if gentle is not None else at_rate
    limit = 1.1 * LINE_BYTES + 16
    if memory is None:
        verdict(None, "memory per line: no trial held all lines")
    else:
        also = f"; {at_rate:.1f} B right after the zero-loss trial" if gentle is not None and at_rate else ""
        verdict(memory <= limit,
                f"memory per line ≤ 1.1 × {LINE_BYTES} + 16 = {limit:.0f} B: {memory:.1f} B{also}")
        xterm = median(r.memory_per_line("xterm"))
        if xterm:
            verdict(memory < xterm / 2, f"memory per line far below xterm's: {memory:.1f} vs {xterm:.1f} B")
    if r.extras:
        p50_slow = median(r.extra("p50_200"))
        p99_slow = median(r.extra("p99_200"))
        verdict(p50_slow is not None and p99_slow is not None and p50_slow <= 3 and p99_slow <= 8,
                f"latency at 200 lines/s p50 ≤ 3 ms and p99 ≤ 8 ms: {p50_slow} / {p99_slow} ms")
        p99 = median(r.extra("p99_10k"))
        settle = median(r.extra("settle_10k"))
        verdict(p99 is not None and p99 <= 17, f"latency p99 ≤ 17 ms at 10,000 lines/s: {p99} ms")
        fps = median(r.extra("flood_fps"))
        verdict(fps is not None and fps >= 30,
                f"under a flood of 500,000 lines/s the window shows new lines ≥ 30 times a second: {fps}")
        verdict(settle is not None and settle <= 25,
                f"and the window keeps up (last change ≤ 25 ms after the last line): {settle} ms")
        mapped = median(r.extra("map"))
        verdict(mapped <= 150, f"window mapped ≤ 150 ms after exec: {mapped:.1f} ms")
        exit_ms = median(r.extra("exit"))
        statuses = r.statuses()
        verdict(exit_ms <= 150 and statuses == ["1"],
                f"exit ≤ 150 ms after close under flood, status 1: {exit_ms:.1f} ms, status {','.join(statuses)}")
        wakeups = median(r.extra("wakeups"))
        verdict(wakeups <= 11, f"idle wake-ups ≤ ~11 per second: {wakeups:.1f}")
        idle_cpu = median(r.extra("idle_cpu"))
        verdict(idle_cpu <= 0.5, f"idle CPU ≈ 0 (≤ 0.5 %): {idle_cpu:.2f} %")
    out += matches_targets(r)
    return out


def matches_targets(r):
    """With the Matches windows of --matches open, against Kelvane alone in the same run."""
    alone, open_ = median(r.zero_loss("kelvane")), median(r.zero_loss("kelvane_matches"))
    if open_ is None:
        return []
    out = []
    if alone:
        # Repeat by repeat too: the two take turns, so a repeat's pair saw the same machine.
        pairs = [o / a for a, o in zip(r.zero_loss("kelvane"), r.zero_loss("kelvane_matches")) if a]
        out.append((open_ >= 0.9 * alone,
                    f"with Matches windows open, zero-loss rate ≥ 0.9 × Kelvane's alone: {open_ / alone:.2f} × "
                    f"({open_:.0f} vs {alone:.0f}/s; repeat by repeat {summary(pairs, 1, 2)})"))
    fps, gap = median(r.extra("flood_fps", "kelvane_matches")), median(r.extra("flood_gap", "kelvane_matches"))
    if fps is not None:
        # Counted over two seconds, a frame more or less is 0.5 a second either way.
        out.append((fps >= 59.5, f"with Matches windows open, the log paints at 60 frames a second under a flood "
                    f"of 500,000 lines/s: {fps:.1f}, longest gap {gap:.1f} ms"))
    exit_ms = median(r.extra("exit", "kelvane_matches"))
    if exit_ms is not None:
        statuses = r.statuses("kelvane_matches")
        out.append((exit_ms <= 150 and statuses == ["1"],
                    f"with Matches windows open, exit ≤ 150 ms after close under flood, status 1: "
                    f"{exit_ms:.1f} ms, status {','.join(statuses)}"))
    return out


def like_for_like(r):
    """Kelvane beside the loop that, like its receive, also takes each datagram's sender; no target."""
    k, loop = median(r.zero_loss("kelvane")), median(r.zero_loss("recvmmsg_from"))
    kcpu, lcpu = median(r.cpu_per_line("kelvane")), median(r.cpu_per_line("recvmmsg_from"))
    if not (k and loop and kcpu and lcpu):
        return ""
    return (f"Beside the targets, against the IPv4 loop that also asks for each datagram's sender, as a "
            f"receive-from call must and the targets' loop does not: zero-loss rate {k / loop:.2f} × "
            f"({k:.0f} vs {loop:.0f}/s), CPU per line {kcpu / lcpu:.2f} × ({kcpu:.2f} vs {lcpu:.2f} µs).")


def replace_section(existing, section, heading=HEADING, after=None):
    """The file's text with the section under `heading` (up to the next top-level heading) replaced by
    `section`; when there is none, `section` goes right after the section under `after`, or first."""
    lines = existing.splitlines(keepends=True)

    def section_end(start):
        return next((i for i in range(start + 1, len(lines)) if lines[i].startswith("# ")), len(lines))

    start = next((i for i, line in enumerate(lines) if line.rstrip("\n") == heading), None)
    if start is None:
        found = next((i for i, line in enumerate(lines) if after and line.rstrip("\n") == after), None)
        at = 0 if found is None else section_end(found)
        head, rest = "".join(lines[:at]).rstrip("\n"), "".join(lines[at:]).lstrip("\n")
        return (head + "\n\n" if head else "") + section + ("\n" + rest if rest else "")
    end = section_end(start)
    after_text = "".join(lines[end:])
    return "".join(lines[:start]) + section + ("\n" + after_text if after_text else "")


def headline_table(r):
    """The rows a person choosing a tool looks at first, Kelvane beside the loop and the peers."""
    names = [n for n in HEADLINE_PEERS if n in r.names]
    if "kelvane" not in names:
        return None
    lines = ["| | " + " | ".join(TITLES[n] for n in names) + " |", "|---|" + "---|" * len(names)]

    def add(measure, cell):
        lines.append(f"| {measure} | " + " | ".join(cell(n) for n in names) + " |")

    def zero_loss(n):
        text = summary(r.zero_loss(n), 1e-3, 0)
        return ("≥ " + text) if r.limited(n) else text

    add("highest zero-loss rate, k lines/s", zero_loss)
    add("CPU per line at that rate, µs", lambda n: summary(r.cpu_per_line(n), 1, 2))
    gentle = r.held_memory()
    add("memory per line held, bytes (120-byte lines)",
        lambda n: summary(gentle, 1, 1) if n == "kelvane" and gentle
        else summary(r.memory_per_line(n), 1, 1) if n in ("kelvane", "xterm") else "—")
    if r.extras:
        add("send → pixels at 200 lines/s, p50 / p99, ms",
            lambda n: f"{summary(r.extra('p50_200'), 1, 2)} / {summary(r.extra('p99_200'), 1, 2)}"
            if n == "kelvane" else "—")
        add("send → pixels at 10,000 lines/s, p99, ms",
            lambda n: summary(r.extra("p99_10k"), 1, 2) if n == "kelvane" else "—")
    m = r.machine
    note = (f"From one `bench/compare` run ({m.get('date')}, {m.get('cores')} cores, load average "
            f"{m.get('load', '?')} at the start): medians of {r.settings.get('repeats')} repeats of "
            f"{r.count} lines; the whole table, the targets and the method are in "
            "[bench/RESULTS.md](bench/RESULTS.md).")
    return "\n".join(lines) + "\n\n" + note + "\n\n![Lines lost against the sending rate](bench/loss.png)"


def update_readme(path, table, markers=MARKERS):
    if path is None or table is None or not path.exists():
        return False
    text = path.read_text()
    begin, end = markers
    if begin not in text or end not in text:
        return False
    head, rest = text.split(begin, 1)
    _, tail = rest.split(end, 1)
    path.write_text(head + begin + "\n" + table + "\n" + end + tail)
    return True


def plot(r, path):
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("report: no matplotlib; loss.png not drawn", file=sys.stderr)
        return
    fig, ax = plt.subplots(figsize=(9, 5.5))
    for name in r.names:
        points = defaultdict(list)
        for t in r.trials:
            if t["name"] == name:
                points[round(float(t["sent"]), -3)].append(float(t["loss"]) * 100)
        xs = sorted(points)
        ax.plot([x / 1000 for x in xs], [statistics.median(points[x]) for x in xs], marker="o", markersize=3,
                label=TITLES[name])
    ax.set_xlabel("sending rate, k lines/s (120-byte RFC 3164 lines over loopback)")
    ax.set_ylabel("lines lost, % (median over repeats)")
    ax.set_yscale("symlog", linthresh=0.01)
    ax.set_ylim(bottom=0)
    ax.grid(True, which="both", alpha=0.3)
    ax.legend()
    ax.set_title(f"Loss against sending rate, {r.count} lines per trial, "
                 f"{r.machine.get('cores')} cores, {r.machine.get('kernel')}")
    fig.tight_layout()
    fig.savefig(path, dpi=110)


def main():
    if sys.argv[1:2] == ["--rates"]:
        import rates
        rates.main(sys.argv[2:], replace_section, update_readme, summary, median, number, rows, HEADING)
        return
    data, results, png = (Path(a) for a in sys.argv[1:4])
    readme = Path(sys.argv[4]) if len(sys.argv) > 4 else None
    r = Results(data)
    table = receiver_table(r)
    limits = limit_table(r)
    verdicts = targets(r)
    marks = {True: "met", False: "MISSED", None: "open"}
    target_lines = [f"- {marks[ok]}: {text}" for ok, text in verdicts]
    m = r.machine
    s = r.settings
    notes = [
        f"Machine: {m.get('cores')} cores ({m.get('cpu')}), kernel {m.get('kernel')}; run {m.get('date')}, "
        f"load average {m.get('load', '?')} when it began and {m.get('load_end', '?')} when it ended (other "
        "work on the machine moves the figures; compare the ratios).",
        f"Traffic: {r.count} lines of {LINE_BYTES} bytes per trial (RFC 3164, sequence-numbered), over loopback "
        f"from one sendmmsg sender of {s.get('streams')} threads, each with its own source socket, paced in "
        "aggregate; order is checked per source. "
        f"Receivers ask for {int(s.get('rcvbuf', 0)) >> 20} MiB of receive buffer where they can; "
        "the kernel's figure is in the table.",
        f"Medians of {s.get('repeats')} repeats, spread (min–max) in brackets; within a repeat the receivers "
        "take turns, the IPv4 recvmmsg loop right before Kelvane. A zero-loss rate is the highest "
        "rate tried at which every line arrived exactly, once, in order; loss at the top rate is with the "
        "sender unpaced.",
    ]
    copies = len((data / "copies").read_text().split()) if (data / "copies").exists() else 0
    stalls = (data / "copy_stalls").read_text().splitlines() if (data / "copy_stalls").exists() else []
    if copies:
        nudged = sum("pointer move" in line for line in stalls)
        notes.append(f"Kelvane's log was read back {copies} times by select-all, copy and paste; "
                     f"{len(stalls)} pastes stalled for 15 s ({nudged} went on after a pointer move over "
                     f"the window, {len(stalls) - nudged} had to be asked for again).")
    if m.get("kelvane_status") != "present":
        notes.append(f"Kelvane was not measured: no program at {m.get('kelvane') or '(none)'}.")
    if m.get("matches"):
        queries = ", ".join(f"the expression `{q[3:]}`" if q.startswith("re:") else f"`{q}`"
                            for q in m["matches"].split(";"))
        notes.append(f"Kelvane, Matches windows open: a Matches window for each of {queries}, opened from the "
                     "Find window before the first line is sent, the Find window then closed; it takes its "
                     "turn right after Kelvane alone.")
    if s.get("quick") == "1":
        notes.append("Quick mode (smoke run): too few lines and repeats for the figures to count.")
    text = HEADING + "\n\n" \
        "Made by `bench/compare`; every figure below comes from one run on one machine.\n\n" + \
        "\n".join(notes) + "\n\n" + table + "\n\n"
    if limits:
        text += "## The receive path against its limit\n\n" + limits + "\n\n"
    for name in KELVANES:
        threads = thread_table(r, name)
        if threads:
            text += threads + "\n\n"
    profile = profile_table(data)
    if profile:
        text += profile + "\n\n"
    text += "## Targets\n\n" + "\n".join(target_lines) + "\n"
    beside = like_for_like(r)
    if beside:
        text += "\n" + beside + "\n"
    existing = results.read_text() if results.exists() else ""
    results.write_text(replace_section(existing, text))
    if update_readme(readme, headline_table(r)):
        print(f"updated the headline rows in {readme}")
    print(table)
    print()
    if limits:
        print(limits)
        print()
    print("\n".join(target_lines))
    plot(r, png)
    print(f"\nwrote {results} and {png}")


if __name__ == "__main__":
    main()
