#!/usr/bin/env bash
# The program runs once per user and display. Of several copies started at the same moment exactly one
# keeps a window and the others end with status 0, each saying why in one line on stderr; starting it again
# while it runs brings the running window to the front and says so; a copy that was killed leaves nothing
# that stops the next start.
source "$(dirname "$0")/lib.bash"

COPIES=6

# Lets `count` copies go at once: each waits for a line on a pipe held open here, and the lines are all
# written together.
start_copies_at_once() {
    local count=$1 i
    mkfifo "$WORK/go"
    exec 4<>"$WORK/go"
    COPY_PIDS=()
    for i in $(seq "$count"); do
        (read -r _ <"$WORK/go" && exec "$KELVANE" >"$WORK/copy$i.out" 2>"$WORK/copy$i.err") &
        COPY_PIDS+=($!)
    done
    PIDS+=("${COPY_PIDS[@]}")
    printf 'go\n%.0s' $(seq "$count") >&4
}

running_copies() {
    local pid alive=0
    for pid in "${COPY_PIDS[@]}"; do kill -0 "$pid" 2>/dev/null && alive=$((alive + 1)); done
    echo $alive
}

one_copy_left() {
    [ "$(running_copies)" -le 1 ]
}

ALREADY_RUNNING="kelvane: already running; showing its window"

start_display

start_copies_at_once $COPIES
wait_for 30 one_copy_left || fail "$(running_copies) of $COPIES copies started at once still run"
exec 4>&-
KELVANE_PID=
for i in $(seq $COPIES); do
    pid=${COPY_PIDS[$((i - 1))]}
    if kill -0 "$pid" 2>/dev/null; then
        KELVANE_PID=$pid
        continue
    fi
    status=0
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || fail "copy $i ended with status $status: $(cat "$WORK/copy$i.err")"
    [ "$(cat "$WORK/copy$i.err")" = "$ALREADY_RUNNING" ] || fail "copy $i said: $(cat "$WORK/copy$i.err")"
done
[ -n "$KELVANE_PID" ] || fail "no copy kept running"
wait_for 20 find_window || fail "the copy left running shows no window"
WID=$(find_window)
[ "$(xdotool search --name '^Kelvane$' | wc -l)" -eq 1 ] || fail "more than one window after starting $COPIES at once"

"$XPROBE" cover 0 0 600 500 >"$WORK/cover" &
PIDS+=($!)
wait_for 10 test -s "$WORK/cover" || fail "could not cover the window"
! "$XPROBE" top "$WID" || fail "the covering window is not on top"

status=0
timeout 10 "$KELVANE" >/dev/null 2>"$WORK/second.err" || status=$?
[ "$status" -eq 0 ] || fail "the second start ended with status $status: $(cat "$WORK/second.err")"
[ "$(cat "$WORK/second.err")" = "$ALREADY_RUNNING" ] || fail "the second start said: $(cat "$WORK/second.err")"
[ "$(xdotool search --name '^Kelvane$' | wc -l)" -eq 1 ] || fail "a second window opened"
wait_for 5 "$XPROBE" top "$WID" || fail "the running window was not raised"
kill -0 "$KELVANE_PID" || fail "the first instance ended"

kill -KILL "$KELVANE_PID"
wait "$KELVANE_PID" 2>/dev/null || true
wait_for 10 sh -c '! xdotool search --name "^Kelvane\$"' || fail "the killed copy's window stayed"
start_kelvane
kill -0 "$KELVANE_PID" || fail "the start after a killed copy did not keep running"

echo "single: ok"
