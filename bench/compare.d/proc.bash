# What bench/compare reads of a running receiver from /proc, and how it waits for one to be ready or done.
# Sourced by bench/compare; every wait is bounded.

# shellcheck disable=SC2034 # for trials.bash, which shellcheck does not see from here
CLOCK_TICK=$(getconf CLK_TCK)

# CPU time (user + system, all threads) of the given processes, in clock ticks; a gone process counts 0.
cpu_ticks() {
    local pid sum=0 stat fields
    for pid in "$@"; do
        stat=$(cat "/proc/$pid/stat" 2>/dev/null) || continue
        read -r -a fields <<<"${stat##*) }" # from the state on: utime and stime are the 12th and 13th
        sum=$((sum + fields[11] + fields[12]))
    done
    echo "$sum"
}

# CPU time of each thread of one process, in clock ticks, one "NAME TICKS" line per thread name (threads of the
# same name summed).
thread_ticks() {
    local task stat name fields
    for task in /proc/"$1"/task/*; do
        stat=$(cat "$task/stat" 2>/dev/null) || continue
        name=${stat#*(}
        name=${name%%)*}
        read -r -a fields <<<"${stat##*) }"
        echo "${name// /_} $((fields[11] + fields[12]))"
    done | awk '{ sum[$1] += $2 } END { for (n in sum) print n, sum[n] }' | sort
}

# CPU time of the given processes' threads that are alive now, in nanoseconds (the scheduler's own count,
# exact where clock ticks are 10 ms): what a trial of a few seconds at a low rate needs. A thread that ended
# meanwhile is missing from it; cpu_ticks still counts it.
cpu_ns() {
    local pid
    for pid in "$@"; do cat /proc/"$pid"/task/*/schedstat 2>/dev/null || true; done |
        awk '{ sum += $1 } END { printf "%.0f\n", sum }'
}

# The same for each thread of one process, one "NAME NANOSECONDS" line per thread name (summed).
thread_ns() {
    local task name
    for task in /proc/"$1"/task/*; do
        name=$(cat "$task/comm" 2>/dev/null) || continue
        echo "${name// /_} $(cut -d" " -f1 "$task/schedstat" 2>/dev/null || echo 0)"
    done | awk '{ sum[$1] += $2 } END { for (n in sum) printf "%s %.0f\n", n, sum[n] }' | sort
}

# Resident memory of one process, in kB.
rss_kb() {
    awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0
}

# Context switches, voluntary and not, summed over every thread of one process: each is one wake-up.
wakeups() {
    cat /proc/"$1"/task/*/status 2>/dev/null |
        awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { sum += $2 } END { print sum + 0 }'
}

# Succeeds when something in this network namespace has UDP port $1 bound.
udp_bound() {
    local hex
    hex=$(printf ':%04X ' "$1")
    awk -v port="$hex" 'NR > 1 && index($2 " ", port) { found = 1 } END { exit !found }' \
        /proc/net/udp /proc/net/udp6 2>/dev/null
}

# The receive buffer the kernel gave the socket bound to UDP port $1, in bytes (as ss reports it).
udp_rcvbuf() {
    ss -uamnH "sport = :$1" 2>/dev/null | sed -n 's/.*skmem:([^)]*rb\([0-9]*\).*/\1/p' | head -n1
}

# Waits up to $1 seconds for the command that follows to succeed.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.02
    done
}

# Waits until a receiver has finished with what was sent: its CPU time stands still (at most one tick in
# half a second, twice running) and, when FILE is not "-", the file stops growing. At most $1 seconds.
settle() {
    local limit=$1 file=$2
    shift 2
    local deadline=$((SECONDS + limit)) calm=0 size ticks last_size=-1 last_ticks=-1
    while [ $SECONDS -lt $deadline ]; do
        size=0
        [ "$file" = - ] || size=$(stat -c %s "$file" 2>/dev/null || echo 0)
        ticks=$(cpu_ticks "$@")
        if [ "$size" -eq "$last_size" ] && [ $((ticks - last_ticks)) -le 1 ]; then
            calm=$((calm + 1))
            [ $calm -ge 2 ] && return 0
        else
            calm=0
        fi
        last_size=$size
        last_ticks=$ticks
        sleep 0.5
    done
    return 1
}

# Stops a process we started: TERM, then KILL if it is still there after $2 seconds (default 5).
stop_pid() {
    local pid=$1 limit=${2:-5}
    kill -TERM "$pid" 2>/dev/null || return 0
    local deadline=$((SECONDS + limit))
    while kill -0 "$pid" 2>/dev/null; do
        if [ $SECONDS -ge $deadline ]; then
            kill -KILL "$pid" 2>/dev/null
            break
        fi
        sleep 0.05
    done
    wait "$pid" 2>/dev/null || true
}
