#!/usr/bin/env bash
# Memory running out under a flood: the program stays up, keeps the log it has, drops and counts the lines it
# has no room for, and once memory is there again says in the log (and once on stderr) how many went. Every
# line sent is accounted for: in the log, reported dropped, or dropped by the kernel before it was read.
source "$(dirname "$0")/lib.bash"

# The sanitizers reserve terabytes of address space for themselves: no limit on it leaves them room.
if grep -qE '^KELVANE_SANITIZE:STRING=.+' "$BUILD/CMakeCache.txt"; then
    echo "memory: skipped under the sanitizers"
    exit 77
fi

FLOOD=$BUILD/flood
LIMIT=400000000 # address space, bytes; the program takes about 340 MB of it before its log grows

start_display
start_kelvane_under prlimit --as=$LIMIT:unlimited "$KELVANE"

"$FLOOD" 1 first
wait_for_lines 1 || fail "the first line never reached the log"

# 1400-byte lines of random text, which pack least, until the log has fewer lines than were sent and not
# lost by the kernel: lines are being dropped.
# Read once the log has taken all it will: two copies in a row with the same count.
lines_missing() {
    local shown=-1 before
    for _ in $(seq 1 20); do
        before=$shown
        shown=$(copy_log 2>/dev/null | wc -l) || true
        [ "$shown" -ne "$before" ] || break
    done
    [ "$shown" -gt 0 ] && [ "$shown" -eq "$before" ] && [ $((shown + $(kernel_drops))) -lt "$sent" ]
}
sent=1
dropping=
for _ in $(seq 1 60); do
    "$FLOOD" --random --length 1400 --rate 40000 --first $((sent + 1)) 20000 flood
    sent=$((sent + 20000))
    kill -0 "$KELVANE_PID" 2>/dev/null || fail "the program died when memory ran out"
    size=$(awk '/^VmSize/ { print $2 * 1024 }' /proc/$KELVANE_PID/status)
    if [ "$size" -ge $((LIMIT - 16000000)) ] && lines_missing; then
        dropping=yes
        break
    fi
done
[ -n "$dropping" ] || fail "the flood never ran the program out of memory ($size bytes of address space)"

prlimit --pid "$KELVANE_PID" --as=unlimited
"$FLOOD" --first $((sent + 1)) 1 after
sent=$((sent + 1))

wait_for 60 last_line_is after || fail "the line sent once memory was back never reached the log"

[ "$(head -n1 "$WORK/log")" = "$("$FLOOD" --print 1 first)" ] || fail "the first line is '$(head -n1 "$WORK/log")'"
check_flood_accounted "$sent"
# What was kept is whole: each line as it was sent.
grep -E '^flood [0-9]{8} ' "$WORK/log" | awk 'length($0) != 1400 { bad++ } END { exit bad > 0 }' \
    || fail "a kept line is not the 1400 bytes that were sent"

"$XPROBE" close "$WID"
wait_for_exit 20 || fail "the program did not end after its window was closed"
[ "$EXIT_STATUS" -eq 1 ] || fail "exit status $EXIT_STATUS, not 1"
if grep -qiE 'sanitizer|terminate|abort|segmentation|bad_alloc' "$WORK/kelvane.err"; then
    fail "it crashed: $(cat "$WORK/kelvane.err")"
fi

echo "memory: ok (kept $KEPT, reported $DROPPED dropped, the kernel dropped $LOST)"
