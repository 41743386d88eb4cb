#!/usr/bin/env bash
# Datagrams through the whole path: a real syslog client, raw byte cases, and lines that arrive before the
# window is shown; read back as a person would, by selecting all and copying.
source "$(dirname "$0")/lib.bash"

start_display

# Lines sent while the program starts: as soon as the port is bound, before or while the window maps.
"$KELVANE" >"$WORK/kelvane.out" 2>"$WORK/kelvane.err" &
KELVANE_PID=$!
PIDS+=("$KELVANE_PID")
wait_for 20 port_bound || fail "port 514 was never bound"
for i in $(seq 1 200); do send_bytes "early $i"; done
wait_for 20 find_window || fail "the window did not appear"
WID=$(find_window)

logger -n 127.0.0.1 -P 514 -d --rfc3164 -t kelvane-test "hello from logger"

send_byte_cases
send_bytes 'last'

wait_for_lines 209 || fail "expected 209 lines, the log has $(wc -l <"$WORK/log")"

for i in $(seq 1 200); do
    [ "$(sed -n "${i}p" "$WORK/log")" = "early $i" ] || fail "line $i is '$(sed -n "${i}p" "$WORK/log")'"
done
grep -qE '^<13>[A-Z][a-z]{2} [ 0-9][0-9] [0-9:]{8} [^ ]+ kelvane-test: hello from logger$' <(sed -n 201p "$WORK/log") \
    || fail "the logger line is '$(sed -n 201p "$WORK/log")'"
check_byte_cases 202
[ "$(sed -n 209p "$WORK/log")" = "last" ] || fail "the last line is '$(sed -n 209p "$WORK/log")'"

echo "lines: ok"
