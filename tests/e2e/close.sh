#!/usr/bin/env bash
# Closing the window ends the program with status 1: when idle, and promptly while a sender floods the port.
source "$(dirname "$0")/lib.bash"

start_display

start_kelvane
"$XPROBE" close "$WID"
wait_for_exit 10 || fail "the program did not end after its window was closed"
[ "$EXIT_STATUS" -eq 1 ] || fail "exit status $EXIT_STATUS, not 1"

start_kelvane
flood() { while :; do send_bytes '<13>Dec 22 10:00:00 host flood: a line of a flood of lines'; done; }
flood 2>/dev/null &
PIDS+=($!)
wait_for_lines 100 || fail "the flood never reached the log"
"$XPROBE" close "$WID"
wait_for_exit 3 || fail "the program did not end within 3 s of the close while flooded"
[ "$EXIT_STATUS" -eq 1 ] || fail "exit status $EXIT_STATUS under flood, not 1"
if grep -qiE 'sanitizer|terminate|abort|segmentation' "$WORK/kelvane.err"; then fail "it crashed on the way out"; fi

echo "close: ok"
