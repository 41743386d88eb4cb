#!/usr/bin/env bash
# Starting the program again while it runs brings the running window to the front; the second start ends.
source "$(dirname "$0")/lib.bash"

start_display
start_kelvane

"$XPROBE" cover 0 0 600 500 >"$WORK/cover" &
PIDS+=($!)
wait_for 10 test -s "$WORK/cover" || fail "could not cover the window"
! "$XPROBE" top "$WID" || fail "the covering window is not on top"

status=0
timeout 10 "$KELVANE" >/dev/null 2>"$WORK/second.err" || status=$?
[ "$status" -ne 124 ] || fail "the second start did not end"
[ "$(xdotool search --name '^Kelvane$' | wc -l)" -eq 1 ] || fail "a second window opened"
wait_for 5 "$XPROBE" top "$WID" || fail "the running window was not raised"
kill -0 "$KELVANE_PID" || fail "the first instance ended"

echo "single: ok"
