#!/usr/bin/env bash
# A memory limit of the kind desktops set (systemd's MemoryMax, a slice's memory.max): the kernel enforces it
# by killing, never by failing an allocation. Under a flood the program keeps under it: it stays up and
# answers, stderr says at once that lines are being dropped, and once the limit is raised the log says how
# many went. Every line sent is accounted for: in the log, reported dropped, or dropped by the kernel before
# it was read. The limit is set on a group of its own, made below this script's, for the program alone.
source "$(dirname "$0")/lib.bash"

# The sanitizers' shadow memory is resident too: a limit near the program's own size would end it at once.
if grep -qE '^KELVANE_SANITIZE:STRING=.+' "$BUILD/CMakeCache.txt"; then
    echo "cgroup: skipped under the sanitizers"
    exit 77
fi

FLOOD=$BUILD/flood
LIMIT=$((300 << 20))

# The group this script is in, under the hierarchy that has the memory controller: v2 where it is enabled
# for the groups below ours, otherwise v1.
make_group() {
    local own mount
    mount=$(findmnt -n -o TARGET -t cgroup2 | head -n1)
    own=$(awk -F: '$1 == "0" { print $3 }' /proc/self/cgroup)
    if [ -n "$mount" ] && [ -n "$own" ] && grep -qw memory "$mount$own/cgroup.subtree_control" 2>/dev/null \
        && mkdir "$mount$own/kelvane-e2e-$$" 2>/dev/null; then
        GROUP=$mount$own/kelvane-e2e-$$
        echo $LIMIT >"$GROUP/memory.max" && LIMIT_FILE=$GROUP/memory.max && UNLIMITED=max && return 0
        rmdir "$GROUP"
    fi
    mount=$(findmnt -n -o TARGET -t cgroup -O memory | head -n1)
    own=$(awk -F: '$2 ~ /(^|,)memory(,|$)/ { print $3 }' /proc/self/cgroup)
    if [ -n "$mount" ] && mkdir "$mount${own%/}/kelvane-e2e-$$" 2>/dev/null; then
        GROUP=$mount${own%/}/kelvane-e2e-$$
        echo $LIMIT >"$GROUP/memory.limit_in_bytes" && LIMIT_FILE=$GROUP/memory.limit_in_bytes && UNLIMITED=-1 \
            && return 0
        rmdir "$GROUP"
    fi
    return 1
}
if ! make_group; then
    echo "cgroup: skipped: no memory control group can be made here (needs root and a cgroup v1 memory" \
        "hierarchy, or v2 with the memory controller enabled below this process's group)"
    exit 77
fi
trap 'cleanup; rmdir "$GROUP" 2>/dev/null || true' EXIT

start_display
# shellcheck disable=SC2016 # expanded by the shell that joins the group
start_kelvane_under sh -c 'echo $$ >"$1/cgroup.procs" && exec "$2"' sh "$GROUP" "$KELVANE"
"$FLOOD" 1 first
sent=1
wait_for_lines 1 || fail "the first line never reached the log"

starts='^kelvane: memory is close to its limit of 300 MiB \(.*\): new lines are dropped and counted'
dropping=
for _ in $(seq 1 60); do
    "$FLOOD" --random --length 1400 --rate 40000 --first $((sent + 1)) 20000 flood
    sent=$((sent + 20000))
    kill -0 "$KELVANE_PID" 2>/dev/null || fail "the program was killed under the limit, after $sent lines"
    if grep -qE "$starts" "$WORK/kelvane.err"; then
        dropping=yes
        break
    fi
done
[ -n "$dropping" ] || fail "the flood never brought the program to its limit"
[ "$(grep -cE "$starts" "$WORK/kelvane.err")" -eq 1 ] || fail "stderr says more than once that dropping started"

# Dropping on, for long enough that stderr gives the count as it goes.
"$FLOOD" --random --length 1400 --rate 4000 --first $((sent + 1)) 24000 flood
sent=$((sent + 24000))
kill -0 "$KELVANE_PID" 2>/dev/null || fail "the program was killed under the limit, after $sent lines"
grep -qE '^kelvane: [0-9]+ lines? dropped so far: memory is close to its limit of 300 MiB$' "$WORK/kelvane.err" \
    || fail "stderr does not give the count of dropped lines as dropping goes on"

# It answers: the Find window opens and closes.
focus_window
timeout 5 xdotool key --clearmodifiers ctrl+f
wait_for 20 find_panel || fail "the Find window did not open while lines were being dropped"
timeout 5 xdotool key --window "$(find_panel)" Escape
wait_for 20 no_find_panel || fail "the Find window did not close"
kill -0 "$KELVANE_PID" 2>/dev/null || fail "the program was killed under the limit"

peak=$(cat "$GROUP/memory.max_usage_in_bytes" "$GROUP/memory.peak" 2>/dev/null | head -n1 || true)
echo "$UNLIMITED" >"$LIMIT_FILE"
"$FLOOD" --first $((sent + 1)) 1 after
sent=$((sent + 1))
wait_for 60 last_line_is after || fail "the line sent once the limit was raised never reached the log"

check_flood_accounted "$sent"

"$XPROBE" close "$WID"
wait_for_exit 20 || fail "the program did not end after its window was closed"
[ "$EXIT_STATUS" -eq 1 ] || fail "exit status $EXIT_STATUS, not 1"
echo "cgroup: ok (kept $KEPT, reported $DROPPED dropped, the kernel dropped $LOST; the group's peak was" \
    "$((${peak:-0} >> 20)) MiB of $((LIMIT >> 20)))"
