# One trial, the search over rates, and Kelvane's own measures. Sourced by bench/compare; results go to
# $DATA as tab-separated rows that report.py turns into the table and the plot.

# Rounds a rate to two significant figures, so that the rates tried read well in the data; to three for a
# search finer than the default, whose halvings would otherwise stop at steps of a tenth above a million.
round_rate() {
    awk -v r="$1" -v f=$((STEPS > 4 ? 3 : 2)) \
        'BEGIN { if (r < 100) r = 100; p = 10 ^ (int(log(r) / log(10)) - f + 1); printf "%d", int(r / p + 0.5) * p }'
}

field() {
    sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p" <<<"$2"
}

# trial NAME REPEAT RATE: a fresh receiver, COUNT lines at RATE (0: as fast as the sender goes), checked.
# Sets TRIAL_OK, TRIAL_RATE (achieved) and TRIAL_LOSS; appends a row to trials.tsv.
trial() {
    local name=$1 repeat=$2 rate=$3
    check_display
    "start_$name"
    local granted rss0=0 rss1=0 ticks0 ticks1 sent
    granted=$(udp_rcvbuf "$RECV_PORT") # the receive buffer the kernel gave it
    [ -z "$MEM_PID" ] || rss0=$(rss_kb "$MEM_PID")
    ticks0=$(cpu_ticks "${RECV_PIDS[@]}")
    local threads0=
    [ -z "$MEM_PID" ] || threads0=$(thread_ticks "$MEM_PID")
    sent=$("$BIN/sender" "$RECV_PORT" "$COUNT" "$rate" "$STREAMS")
    settle 180 "$RECV_FILE" "${RECV_PIDS[@]}" || echo "warning: $name was still busy 180 s after the sender" >&2
    ticks1=$(cpu_ticks "${RECV_PIDS[@]}")
    if [ -n "$MEM_PID" ]; then
        # Each thread's share, for the table of where the time goes.
        join -a 2 -e 0 -o 2.1,1.2,2.2 <(echo "$threads0") <(thread_ticks "$MEM_PID") |
            awk -v n="$name" -v r="$repeat" -v a="$rate" -v hz="$CLOCK_TICK" \
                '{ printf "%s\t%s\t%s\t%s\t%.3f\n", n, r, a, $1, ($3 - $2) / hz }' >>"$DATA/threads.tsv"
    fi
    [ -z "$MEM_PID" ] || rss1=$(rss_kb "$MEM_PID")
    "finish_$name"

    local cpu distinct missing ok memory=-
    cpu=$(field cpu "$CHECK")
    [ -n "$cpu" ] || cpu=$(awk -v t=$((ticks1 - ticks0)) -v hz="$CLOCK_TICK" 'BEGIN { printf "%.3f", t / hz }')
    distinct=$(field distinct "$CHECK")
    missing=$(field missing "$CHECK")
    ok=$(field ok "$CHECK")
    if [ -n "$MEM_PID" ] && [ "${distinct:-0}" -gt 0 ]; then
        memory=$(awk -v a="$rss0" -v b="$rss1" -v n="$distinct" 'BEGIN { printf "%.1f", (b - a) * 1024 / n }')
    fi
    TRIAL_OK=${ok:-0}
    TRIAL_RATE=$(field rate "$sent")
    TRIAL_LOSS=$(awk -v m="${missing:-$COUNT}" -v n="$COUNT" 'BEGIN { printf "%.6f", m / n }')
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$repeat" "$rate" "$TRIAL_RATE" "${distinct:-0}" \
        "$TRIAL_LOSS" "$TRIAL_OK" "$cpu" "$memory" "${granted:--}" >>"$DATA/trials.tsv"
    printf '  %-9s #%s  %8s/s asked  %8s/s sent  loss %8.4f%%  %s  cpu %ss%s\n' "$name" "$repeat" \
        "${rate/#0/max}" "$TRIAL_RATE" "$(awk -v l="$TRIAL_LOSS" 'BEGIN { print l * 100 }')" \
        "$([ "$TRIAL_OK" = 1 ] && echo zero-loss || echo LOSS)" "$cpu" \
        "$([ "$memory" = - ] || echo "  mem ${memory} B/line")" >&2
}

# rate_trial NAME REPEAT RATE: a fresh receiver, RATE_SECONDS of lines at RATE, checked; its CPU time from
# the scheduler's count, the program started and settled first, so that nothing but the lines is in it.
# Appends a row to rates.tsv, and for Kelvane each thread's share to rate_threads.tsv.
rate_trial() {
    local name=$1 repeat=$2 rate=$3
    local COUNT=$((rate * RATE_SECONDS)) # what start_ and finish_ read: the floor's count, the checker's
    [ "$COUNT" -ge 10000 ] || COUNT=10000
    check_display
    "start_$name"
    [ -z "$MEM_PID" ] || settle 10 - "$MEM_PID" || true
    local ns0 ns1 ticks0 ticks1 rss0=0 rss1=0 threads0='' sent
    [ -z "$MEM_PID" ] || { rss0=$(rss_kb "$MEM_PID"); threads0=$(thread_ns "$MEM_PID"); }
    ns0=$(cpu_ns "${RECV_PIDS[@]}")
    ticks0=$(cpu_ticks "${RECV_PIDS[@]}")
    sent=$("$BIN/sender" "$RECV_PORT" "$COUNT" "$rate" "$STREAMS")
    settle 60 - "${RECV_PIDS[@]}" || echo "warning: $name was still busy 60 s after the sender" >&2
    ns1=$(cpu_ns "${RECV_PIDS[@]}")
    ticks1=$(cpu_ticks "${RECV_PIDS[@]}")
    if [ -n "$MEM_PID" ]; then
        rss1=$(rss_kb "$MEM_PID")
        join -a 2 -e 0 -o 2.1,1.2,2.2 <(echo "$threads0") <(thread_ns "$MEM_PID") |
            awk -v n="$name" -v r="$repeat" -v a="$rate" \
                '{ printf "%s\t%s\t%s\t%s\t%.6f\n", n, r, a, $1, ($3 - $2) / 1e9 }' >>"$DATA/rate_threads.tsv"
    fi
    "finish_$name"

    local cpu distinct ok memory=- ticked
    cpu=$(field cpu "$CHECK") # the loop's own count of its whole life
    [ -n "$cpu" ] || cpu=$(awk -v a="$ns0" -v b="$ns1" 'BEGIN { printf "%.6f", (b - a) / 1e9 }')
    ticked=$(awk -v t=$((ticks1 - ticks0)) -v hz="$CLOCK_TICK" 'BEGIN { printf "%.2f", t / hz }')
    distinct=$(field distinct "$CHECK")
    ok=$(field ok "$CHECK")
    if [ -n "$MEM_PID" ] && [ "${distinct:-0}" -gt 0 ]; then
        memory=$(awk -v a="$rss0" -v b="$rss1" -v n="$distinct" 'BEGIN { printf "%.1f", (b - a) * 1024 / n }')
    fi
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$repeat" "$rate" "$(field rate "$sent")" \
        "$COUNT" "${distinct:-0}" "${ok:-0}" "$cpu" "$ticked" "$memory" >>"$DATA/rates.tsv"
    printf '  %-14s #%s  %8s/s  %8s lines  %s  cpu %ss (ticks %ss)  %s µs/line%s\n' "$name" "$repeat" "$rate" \
        "${distinct:-0}/$COUNT" "$([ "${ok:-0}" = 1 ] && echo zero-loss || echo LOSS)" "$cpu" "$ticked" \
        "$(awk -v c="$cpu" -v n="${distinct:-0}" 'BEGIN { if (n > 0) printf "%.3f", c / n * 1e6; else print "-" }')" \
        "$([ "$memory" = - ] || echo "  mem ${memory} B/line")" >&2
}

# The highest zero-loss rate: first as fast as the sender goes (the loss at the top rate), then up from 0.9 of
# what the receiver kept up with there, in steps of at most 15 % until a rate fails, then STEPS - 2 halvings of
# the gap (at least one). Climbing and falling are bounded too, so a trial count stays small.
search_rate() {
    local name=$1 repeat=$2
    trial "$name" "$repeat" 0
    local top=${TRIAL_RATE%.*}
    local ok_rate=0 fail_rate=$top rate trials=0 halvings=0 most_halvings=$((STEPS > 3 ? STEPS - 2 : 1))
    if [ "$TRIAL_OK" = 1 ]; then
        printf '%s\t%s\t%s\t%s\t%s\n' "$name" "$repeat" "$top" "$top" limited >>"$DATA/search.tsv"
        return
    fi
    rate=$(round_rate "$(awk -v r="$top" -v l="$TRIAL_LOSS" 'BEGIN { print r * (1 - l) * 0.9 }')")
    while [ $trials -lt $((STEPS + 8)) ]; do
        trials=$((trials + 1))
        local bracketed=0
        [ "$ok_rate" -gt 0 ] && [ "$fail_rate" -lt "$top" ] && bracketed=1
        trial "$name" "$repeat" "$rate"
        [ $bracketed -eq 0 ] || halvings=$((halvings + 1))
        if [ "$TRIAL_OK" = 1 ]; then ok_rate=$rate; else fail_rate=$rate; fi
        [ $halvings -lt $most_halvings ] || break
        if [ "$ok_rate" -eq 0 ]; then
            rate=$(round_rate $((rate * 6 / 10)))
        else
            rate=$(( (ok_rate + fail_rate) / 2 ))
            [ $rate -le $((ok_rate * 115 / 100)) ] || rate=$((ok_rate * 115 / 100))
            rate=$(round_rate "$rate")
        fi
        { [ "$rate" -gt "$ok_rate" ] && [ "$rate" -lt "$fail_rate" ]; } || break
    done
    printf '%s\t%s\t%s\t%s\t%s\n' "$name" "$repeat" "$ok_rate" "$top" searched >>"$DATA/search.tsv"
}

# The sender's own ceiling: COUNT lines unpaced into a socket nobody reads (the kernel drops them once its
# buffer is full, which costs the sender no more than a delivery). A receiver's zero-loss rate near this
# figure is the sender's, not the receiver's. Appends a row to ceiling.tsv.
sender_ceiling() {
    local repeat=$1 sent
    "$BIN/floor" 5147 1 "$RCVBUF" 1 sink >"$OUT/sink.out" &
    local sink=$!
    PIDS+=("$sink")
    wait_for 10 grep -q '^ready' "$OUT/sink.out" || die "the sink did not start"
    sent=$("$BIN/sender" 5147 "$COUNT" 0 "$STREAMS")
    stop_pid "$sink"
    echo "  sender's ceiling #$repeat: $(field rate "$sent")/s with $STREAMS streams" >&2
    printf '%s\t%s\t%s\n' "$repeat" "$(field rate "$sent")" "$STREAMS" >>"$DATA/ceiling.tsv"
}

# latency RATE FIRST_SEQ: prints "p50 p99 settle" in ms from xwatch damage at RATE lines per second.
latency() {
    local out
    out=$("$BIN/xwatch" damage "$WID" 514 "$1" "$LATENCY_SECONDS" "$2")
    echo "    latency at $1/s: $out" >&2
    echo "$(field p50_ms "$out") $(field p99_ms "$out") $(field settle_ms "$out")"
}

# A fresh Kelvane as the receiver NAME has it: kelvane, or kelvane_matches with its Matches windows open.
launch_as() {
    launch_kelvane
    [ "$1" != kelvane_matches ] || open_matches_windows
}

# Start, idle, latency, and close under flood, on one fresh Kelvane as NAME has it; a row of extras.tsv.
kelvane_extras() {
    local name=$1 repeat=$2
    check_display
    launch_as "$name"
    local mapped_ms=$MAP_MS
    settle 10 - "$KELVANE_PID" || true
    local w0 c0 w1 c1
    w0=$(wakeups "$KELVANE_PID")
    c0=$(cpu_ticks "$KELVANE_PID")
    sleep "$IDLE_SECONDS"
    w1=$(wakeups "$KELVANE_PID")
    c1=$(cpu_ticks "$KELVANE_PID")
    local idle_wakeups idle_cpu
    idle_wakeups=$(awk -v d=$((w1 - w0)) -v s="$IDLE_SECONDS" 'BEGIN { printf "%.1f", d / s }')
    idle_cpu=$(awk -v d=$((c1 - c0)) -v s="$IDLE_SECONDS" -v hz="$CLOCK_TICK" 'BEGIN { printf "%.2f", 100 * d / hz / s }')

    local slow fast
    slow=$(latency 200 0)
    fast=$(latency 10000 10000000)

    # Frames shown while a flood the window cannot keep up with pours in, then close under that flood.
    "$BIN/sender" 514 4000000000 "$FLOOD_RATE" "$STREAMS" >/dev/null &
    local flood=$!
    PIDS+=("$flood")
    sleep 1
    local frames
    frames=$("$BIN/xwatch" frames "$WID" 2)
    echo "    frames under a flood of $FLOOD_RATE/s: $frames" >&2
    close_kelvane
    stop_pid "$flood"

    echo "    $name #$repeat: mapped ${mapped_ms} ms, idle ${idle_wakeups} wake-ups/s ${idle_cpu}% CPU," \
        "exit ${EXIT_MS} ms after close under flood (status $EXIT_STATUS)" >&2
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$repeat" "$mapped_ms" "$idle_wakeups" \
        "$idle_cpu" "${slow// /$'\t'}" "${fast// /$'\t'}" "$EXIT_MS" "$EXIT_STATUS" "$(field fps "$frames")" \
        "$(field longest_gap_ms "$frames")" >>"$DATA/extras.tsv"
    held_memory "$name" "$repeat"
}

# Memory per line held, with COUNT lines sent at a pace the window keeps up with, so that the figure is the
# log's own and not a high-water mark of messages queued for the window. Appends a row to memory.tsv.
held_memory() {
    local name=$1 repeat=$2 rss0 rss1 rate=${GENTLE_RATE:-100000}
    launch_as "$name"
    settle 10 - "$KELVANE_PID" || true
    rss0=$(rss_kb "$KELVANE_PID")
    "$BIN/sender" 514 "$COUNT" "$rate" "$STREAMS" >/dev/null
    settle 60 - "$KELVANE_PID" || true
    rss1=$(rss_kb "$KELVANE_PID")
    copy_kelvane_log "$OUT/kelvane.log"
    local checked held
    checked=$("$BIN/check" "$COUNT" "$STREAMS" " " "$OUT/kelvane.log")
    held=$(field distinct "$checked")
    close_kelvane
    local memory
    memory=$(awk -v a="$rss0" -v b="$rss1" -v n="${held:-0}" 'BEGIN { if (n > 0) printf "%.1f", (b - a) * 1024 / n; else print "-" }')
    echo "    $name #$repeat: $held lines held at $rate/s: $memory B/line ($checked)" >&2
    printf '%s\t%s\t%s\t%s\t%s\n' "$name" "$repeat" "$rate" "${held:-0}" "$memory" >>"$DATA/memory.tsv"
}

# Kelvane under perf while COUNT lines come at its zero-loss rate (the first repeat's), or at the rate given:
# the heaviest functions of each thread, self time, into profile.txt for the report.
profile_kelvane() {
    command -v perf >/dev/null || { echo "bench/compare: no perf; no profile" >&2; return 0; }
    local rate=${1:-}
    [ -n "$rate" ] || rate=$(awk -F'\t' '$1 == "kelvane" && $3 > 0 { print $3; exit }' "$DATA/search.tsv")
    [ -n "$rate" ] || { echo "bench/compare: Kelvane had no zero-loss rate; no profile" >&2; return 0; }
    check_display
    launch_kelvane
    settle 10 - "$KELVANE_PID" || true
    perf record -g -F 2000 -p "$KELVANE_PID" -o "$OUT/kelvane.perf" >"$OUT/perf.log" 2>&1 &
    local perf=$!
    PIDS+=("$perf")
    sleep 0.5
    "$BIN/sender" 514 "$COUNT" "$rate" "$STREAMS" >/dev/null
    settle 60 - "$KELVANE_PID" || true
    kill -INT "$perf" 2>/dev/null || true
    wait "$perf" 2>/dev/null || true
    close_kelvane
    {
        echo "rate=$rate"
        perf report -i "$OUT/kelvane.perf" --no-children --sort comm,dso,symbol --stdio -g none 2>/dev/null |
            grep -E '^ +[0-9.]+%'
    } >"$DATA/profile.txt"
    echo "    profile of Kelvane at $rate/s: $OUT/kelvane.perf" >&2
}
