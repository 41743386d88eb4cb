#!/usr/bin/env bash
# What a person sees when the environment is broken: the port taken, no display.
source "$(dirname "$0")/lib.bash"

# No display: one clear line naming it, a non-zero status, no window and no hang.
status=0
DISPLAY=:97 timeout 10 "$KELVANE" >/dev/null 2>"$WORK/nodisplay.err" || status=$?
[ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "with no display the status was $status"
grep -qx 'kelvane: cannot open display ":97"' "$WORK/nodisplay.err" || fail "no display said: $(cat "$WORK/nodisplay.err")"

# Port 514 already taken: the window opens and shows why it cannot listen; stderr says the same.
start_display
socat -u UDP-RECV:514 /dev/null &
PIDS+=($!)
wait_for 10 port_bound || fail "could not take port 514 for the test"
start_kelvane
expected='kelvane: cannot listen on UDP port 514: Address already in use'
wait_for_lines 1 || fail "the log stayed empty"
[ "$(head -n1 "$WORK/log")" = "$expected" ] || fail "the log shows '$(head -n1 "$WORK/log")'"
grep -qxF "$expected" "$WORK/kelvane.err" || fail "stderr says '$(cat "$WORK/kelvane.err")'"

echo "errors: ok"
