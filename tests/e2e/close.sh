#!/usr/bin/env bash
# Closing the window ends the program with status 1: when idle, and promptly while a sender floods the port.
# Losing the display ends it with status 2 and says so, so that a script can tell the two apart.
source "$(dirname "$0")/lib.bash"

start_display

start_kelvane
"$XPROBE" close "$WID"
wait_for_exit 10 || fail "the program did not end after its window was closed"
[ "$EXIT_STATUS" -eq 1 ] || fail "exit status $EXIT_STATUS, not 1"

start_kelvane
flood() { while :; do send_bytes '<13>Dec 22 10:00:00 host flood: a line of a flood of lines'; done; }
flood 2>/dev/null &
FLOOD=$!
PIDS+=("$FLOOD")
stop_flood() { if kill "$FLOOD"; then wait "$FLOOD" 2>/dev/null || true; fi; }
wait_for_lines 100 || fail "the flood never reached the log"
"$XPROBE" close "$WID"
wait_for_exit 3 || fail "the program did not end within 3 s of the close while flooded"
[ "$EXIT_STATUS" -eq 1 ] || fail "exit status $EXIT_STATUS under flood, not 1"
if grep -qiE 'sanitizer|terminate|abort|segmentation' "$WORK/kelvane.err"; then fail "it crashed on the way out"; fi

# The X server goes away under the program.
stop_flood
start_kelvane
kill "$XVFB_PID"
wait_for_exit 10 || fail "the program did not end when its display went away"
[ "$EXIT_STATUS" -eq 2 ] || fail "exit status $EXIT_STATUS when the display went away, not 2"
grep -qxF "kelvane: lost the connection to the X display \"$DISPLAY\"" "$WORK/kelvane.err" ||
    fail "when the display went away stderr said '$(cat "$WORK/kelvane.err")'"

echo "close: ok"
