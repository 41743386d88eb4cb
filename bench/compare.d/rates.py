"""bench/compare --rates: the CPU a line costs at fixed rates, Kelvane beside the recvmmsg loop that takes each
sender's address, as its section of bench/RESULTS.md and its rows in the README, with Kelvane's latency,
frames under a flood and memory per line from the same run. Called through report.py --rates."""
import statistics
from collections import defaultdict
from pathlib import Path

RATES_HEADING = "# CPU per line at fixed rates"
RATES_MARKERS = ("<!-- bench/compare --rates: rows -->", "<!-- bench/compare --rates: end of rows -->")
LOOP = "recvmmsg_from"
NAMES = {LOOP: "recvmmsg loop, senders' addresses", "kelvane_before": "Kelvane, the build before",
         "kelvane": "Kelvane"}
# The targets of this comparison.
MOST_RATIO = 1.15
MOST_MEMORY = 14.0


def rate_text(rate):
    rate = int(rate)
    return f"{rate // 1000000} M" if rate % 1000000 == 0 else f"{rate // 1000} k"


class Run:
    def __init__(self, data, rows, number):
        self.number = number
        self.machine = dict(
            line.split("=", 1) for line in (data / "machine").read_text().splitlines() if "=" in line)
        self.settings = dict(kv.split("=", 1) for kv in self.machine.get("count", "").split() if "=" in kv)
        self.trials = rows(data / "rates.tsv",
                           ["name", "repeat", "rate", "sent", "count", "distinct", "ok", "cpu", "ticked", "memory"])
        self.threads = rows(data / "rate_threads.tsv", ["name", "repeat", "rate", "thread", "cpu"])
        self.extras = rows(data / "extras.tsv",
                           ["name", "repeat", "map", "wakeups", "idle_cpu", "p50_200", "p99_200", "settle_200",
                            "p50_10k", "p99_10k", "settle_10k", "exit", "status", "flood_fps", "flood_gap"])
        self.held = rows(data / "memory.tsv", ["name", "repeat", "rate", "lines", "memory"])
        self.rates = sorted({int(t["rate"]) for t in self.trials}, reverse=True)
        self.names = [n for n in NAMES if any(t["name"] == n for t in self.trials)]

    def of(self, name, rate):
        return [t for t in self.trials if t["name"] == name and int(t["rate"]) == rate]

    def per_line(self, trial):
        lines = int(trial["distinct"])
        return self.number(trial["cpu"]) / lines * 1e6 if lines else None

    def cpu(self, name, rate):
        return [self.per_line(t) for t in self.of(name, rate)]

    def pairs(self, name, rate):
        """Kelvane's CPU per line over the loop's, repeat by repeat: the two ran seconds apart."""
        loop = {t["repeat"]: self.per_line(t) for t in self.of(LOOP, rate)}
        return [self.per_line(t) / loop[t["repeat"]] for t in self.of(name, rate)
                if loop.get(t["repeat"]) and self.per_line(t)]

    def extra(self, key):
        return [self.number(e[key]) for e in self.extras if e["name"] == "kelvane"]


def cpu_table(run, summary, median):
    head = ["rate, lines/s"] + [f"{NAMES[n]}, µs a line" for n in run.names]
    head += [f"{NAMES[n]} × the loop's" for n in run.names if n != LOOP]
    head += ["lines checked, zero-loss trials"]
    lines = ["| " + " | ".join(head) + " |", "|---|" + "---|" * (len(head) - 1)]
    for rate in run.rates:
        cells = [rate_text(rate)]
        cells += [summary(run.cpu(n, rate), 1, 3) for n in run.names]
        loop = median(run.cpu(LOOP, rate))
        for n in run.names:
            if n == LOOP:
                continue
            mine = median(run.cpu(n, rate))
            whole = f"**{mine / loop:.2f}**" if mine and loop else "—"
            cells.append(f"{whole} (pair by pair {summary(run.pairs(n, rate), 1, 2)})")
        trials = [t for t in run.trials if int(t["rate"]) == rate]
        checked = sum(int(t["distinct"]) for t in trials)
        cells.append(f"{checked:,}, {sum(t['ok'] == '1' for t in trials)} of {len(trials)}")
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines)


def thread_table(run, summary):
    """Kelvane's CPU a line at each rate, thread by thread."""
    per = defaultdict(lambda: defaultdict(list))
    for name in [n for n in run.names if n != LOOP]:
        for rate in run.rates:
            lines = {t["repeat"]: int(t["distinct"]) for t in run.of(name, rate)}
            for row in run.threads:
                if row["name"] == name and int(row["rate"]) == rate and lines.get(row["repeat"]):
                    per[(name, row["thread"])][rate].append(run.number(row["cpu"]) / lines[row["repeat"]] * 1e6)
    keep = [key for key, by_rate in per.items()
            if any(statistics.median(v) >= 0.0005 for v in by_rate.values())]
    if not keep:
        return ""
    head = ["build", "thread"] + [f"{rate_text(r)} lines/s, µs a line" for r in run.rates]
    lines = ["| " + " | ".join(head) + " |", "|---|" + "---|" * (len(head) - 1)]
    for name, thread in sorted(keep, key=lambda k: (k[0] != "kelvane_before", k[1])):
        lines.append(f"| {NAMES[name]} | {thread} | "
                     + " | ".join(summary(per[(name, thread)][r], 1, 3) for r in run.rates) + " |")
    return "\n".join(lines)


def targets(run, median):
    out = []
    for rate in run.rates:
        loop, mine = median(run.cpu(LOOP, rate)), median(run.cpu("kelvane", rate))
        if loop and mine:
            out.append((mine <= MOST_RATIO * loop,
                        f"CPU per line at {rate_text(rate)} lines/s ≤ {MOST_RATIO} × the loop's with senders' "
                        f"addresses: {mine / loop:.2f} × ({mine:.3f} vs {loop:.3f} µs)"))
        lossy = [t for t in run.of("kelvane", rate) if t["ok"] != "1"]
        out.append((not lossy, f"every line at {rate_text(rate)} lines/s arrived, once, in order, byte for "
                    f"byte: {len(run.of('kelvane', rate)) - len(lossy)} of {len(run.of('kelvane', rate))} trials"))
    held = median([run.number(h["memory"]) for h in run.held if h["name"] == "kelvane"])
    if held is not None:
        rate = run.held[0]["rate"]
        out.append((held <= MOST_MEMORY, f"memory per line held ≤ {MOST_MEMORY:.0f} B (lines sent at "
                    f"{int(rate) // 1000} k/s): {held:.1f} B"))
    if run.extras:
        p50, p99 = median(run.extra("p50_200")), median(run.extra("p99_200"))
        out.append((p50 is not None and p99 is not None and p50 <= 3 and p99 <= 8,
                    f"send → pixels at 200 lines/s p50 ≤ 3 ms and p99 ≤ 8 ms: {p50} / {p99} ms"))
        p99 = median(run.extra("p99_10k"))
        out.append((p99 is not None and p99 <= 17, f"send → pixels at 10,000 lines/s p99 ≤ 17 ms: {p99} ms"))
        fps = median(run.extra("flood_fps"))
        # Counted over two seconds, a frame more or less is 0.5 a second either way.
        out.append((fps is not None and fps >= 59.5,
                    f"60 frames a second under a flood of 500,000 lines/s: {fps}"))
    return out


def extras_table(run, summary):
    if not run.extras and not run.held:
        return ""
    lines = ["| Kelvane | median (min–max) |", "|---|---|"]
    if run.held:
        rate = int(run.held[0]["rate"]) // 1000
        lines.append(f"| memory per line held, lines sent at {rate} k/s, bytes | "
                     f"{summary([run.number(h['memory']) for h in run.held if h['name'] == 'kelvane'], 1, 1)} |")
    rows = [("send → pixels at 200 lines/s, p50, ms", "p50_200", 2), ("send → pixels at 200 lines/s, p99, ms",
            "p99_200", 2), ("send → pixels at 10,000 lines/s, p50, ms", "p50_10k", 2),
            ("send → pixels at 10,000 lines/s, p99, ms", "p99_10k", 2),
            ("frames shown per second under a flood of 500,000 lines/s", "flood_fps", 1),
            ("longest time between two frames under that flood, ms", "flood_gap", 1),
            ("close → exit under flood, ms", "exit", 1), ("idle wake-ups per second", "wakeups", 1),
            ("idle CPU, %", "idle_cpu", 2)]
    for text, key, digits in rows if run.extras else []:
        lines.append(f"| {text} | {summary(run.extra(key), 1, digits)} |")
    return "\n".join(lines)


def readme_rows(run, summary, median):
    builds = [n for n in ("kelvane", "kelvane_before") if n in run.names]
    head = "| rate, lines/s | recvmmsg loop with senders' addresses, µs a line |" + "".join(
        f" {'Kelvane' if n == 'kelvane' else 'the build before'}, µs a line | × |" for n in builds)
    lines = [head, "|---|---|" + "---|---|" * len(builds)]
    for rate in run.rates:
        loop = median(run.cpu(LOOP, rate))
        cells = [rate_text(rate), summary(run.cpu(LOOP, rate), 1, 3)]
        for n in builds:
            mine = median(run.cpu(n, rate))
            cells += [summary(run.cpu(n, rate), 1, 3), f"{mine / loop:.2f}" if loop and mine else "—"]
        lines.append("| " + " | ".join(cells) + " |")
    m = run.machine
    held = [run.number(h["memory"]) for h in run.held if h["name"] == "kelvane"]
    also = []
    if held:
        also.append(f"memory per line held {summary(held, 1, 1)} B")
    if run.extras:
        also.append(f"send → pixels at 200 lines/s {summary(run.extra('p50_200'), 1, 2)} / "
                    f"{summary(run.extra('p99_200'), 1, 2)} ms (p50 / p99), at 10,000 lines/s p99 "
                    f"{summary(run.extra('p99_10k'), 1, 2)} ms")
        also.append(f"{summary(run.extra('flood_fps'), 1, 1)} frames a second under 500,000 lines/s")
    note = (f"From one `bench/compare --rates` run ({m.get('date')}, {m.get('cores')} cores, load average "
            f"{m.get('load', '?')} at the start, {m.get('load_end', '?')} at the end): medians of "
            f"{run.settings.get('repeats')} repeats taking turns, {run.settings.get('streams')} senders"
            + (f"; the build before ({m['before']}) takes its turn right before Kelvane. " if m.get("before")
               else ". ")
            + ("In the same run: " + "; ".join(also) + ". " if also else "")
            + "The method is in [bench/RESULTS.md](bench/RESULTS.md).")
    return "\n".join(lines) + "\n\n" + note


def section(run, data, summary, median, profile_table):
    m = run.machine
    s = run.settings
    seconds = m.get("seconds", "?")
    before = m.get("before")
    notes = [
        f"Made by `bench/compare --rates`; every figure below comes from one run. Machine: {m.get('cores')} "
        f"cores ({m.get('cpu')}), kernel {m.get('kernel')}; run {m.get('date')}, load average "
        f"{m.get('load', '?')} when it began and {m.get('load_end', '?')} when it ended (the machine was shared "
        "with other work; compare the ratios, whose two sides ran seconds apart).",
        f"Each trial is a fresh receiver and {seconds} s of lines at the rate (10,000 lines at least) of "
        f"120 bytes from {s.get('streams')} senders (a thread and source socket each, paced in aggregate), over "
        "loopback; every line is checked: the loop notes each, Kelvane's log is read back by select-all, copy "
        "and paste. Kelvane's window is shown (Xvfb, following the end) and it is started and settled before "
        "its CPU is counted, from the scheduler's own count of every thread (nanoseconds), until it has settled "
        "again after the last line; the loop counts its own whole life (getrusage). CPU per line is that time "
        "over the lines received.",
        f"Medians of {s.get('repeats')} repeats, spread (min–max) in brackets. Within a repeat the rates take "
        "turns, and at each rate the loop goes right before Kelvane"
        + (f" and the build before ({before}) right before Kelvane too" if before else "")
        + "; \"pair by pair\" is Kelvane over the loop within each repeat.",
    ]
    text = RATES_HEADING + "\n\n" + "\n".join(notes) + "\n\n" + cpu_table(run, summary, median) + "\n\n"
    threads = thread_table(run, summary)
    if threads:
        text += "## Where Kelvane's time goes at each rate\n\n" + threads + "\n\n"
    extras = extras_table(run, summary)
    if extras:
        text += "## The rest of Kelvane, in the same run\n\n" + extras + "\n\n"
    profile = profile_table(data)
    if profile:
        text += profile + "\n\n"
    marks = {True: "met", False: "MISSED", None: "open"}
    text += "## Targets\n\n" + "\n".join(f"- {marks[ok]}: {t}" for ok, t in targets(run, median)) + "\n"
    return text


def main(args, replace_section, update_readme, summary, median, number, rows, compare_heading):
    import report
    data, results = Path(args[0]), Path(args[1])
    readme = Path(args[2]) if len(args) > 2 else None
    run = Run(data, rows, number)
    text = section(run, data, summary, median, report.profile_table)
    existing = results.read_text() if results.exists() else ""
    results.write_text(replace_section(existing, text, RATES_HEADING, compare_heading))
    if update_readme(readme, readme_rows(run, summary, median), RATES_MARKERS):
        print(f"updated the rows of bench/compare --rates in {readme}")
    print(text)
    print(f"wrote {results}")
