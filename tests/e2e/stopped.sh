#!/usr/bin/env bash
# Stopped under a flood (SIGSTOP, as a debugger or a suspended session stops it): the kernel drops what its
# receive buffer cannot hold, and once running again the program says how many, exactly, in the log and on
# stderr, where they were lost. Every line sent is then in the log or said lost.
source "$(dirname "$0")/lib.bash"

FLOOD=$BUILD/flood
SENT=60000
RATE=10000

start_display
start_kelvane
"$FLOOD" 1 first
sent=1
wait_for_lines 1 || fail "the first line never reached the log"

"$FLOOD" --rate $RATE --first 2 $SENT flood &
FLOOD_PID=$!
PIDS+=("$FLOOD_PID")
sleep 1
kill -STOP "$KELVANE_PID"
# Long enough at this rate to fill the largest receive buffer the program can have (16 MiB).
sleep 4
kill -CONT "$KELVANE_PID"
wait "$FLOOD_PID" || fail "the flood did not send"
sent=$((sent + SENT))
# The count of what was dropped comes with the next datagram: one after the flood carries the last of it.
"$FLOOD" --first $((sent + 1)) 1 after
sent=$((sent + 1))

wait_for 60 last_line_is after || fail "the line sent after the flood never reached the log"

report='^kelvane: [0-9]+ lines? (was|were) lost before (it|they) could be read: the system.s receive buffer was full$'
grep -qE "$report" "$WORK/log" || fail "no line of the log says that lines were lost ($(kernel_drops) were)"
lost=$(grep -E "$report" "$WORK/log" | awk '{ sum += $2 } END { print sum + 0 }')
[ "$lost" -eq "$(kernel_drops)" ] || fail "the log says $lost lines were lost, the kernel counts $(kernel_drops)"
[ "$(grep -E "$report" "$WORK/kelvane.err" | awk '{ sum += $2 } END { print sum + 0 }')" -eq "$lost" ] \
    || fail "stderr does not say the same: $(cat "$WORK/kelvane.err")"
kept=$(grep -cE '^(first|flood|after) [0-9]{8}' "$WORK/log")
[ $((kept + lost)) -eq "$sent" ] || fail "$sent lines sent, but $kept shown + $lost said lost"
# Each report stands where its lines went missing: the numbers around it leave a gap of its size.
awk -v report="$report" '
    $0 ~ report { pending += $2; next }
    /^(first|flood|after) [0-9]{8}/ { n = $2 + 0; if (n != last + 1 + pending) bad++; last = n; pending = 0 }
    END { exit bad > 0 }' "$WORK/log" || fail "a report of lost lines does not stand where they went missing"

"$XPROBE" close "$WID"
wait_for_exit 20 || fail "the program did not end after its window was closed"
[ "$EXIT_STATUS" -eq 1 ] || fail "exit status $EXIT_STATUS, not 1"
echo "stopped: ok (shown $kept, said lost $lost of $sent)"
