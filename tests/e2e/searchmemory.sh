#!/usr/bin/env bash
# Memory running out while a regular expression is counted over a flood, with and without a Matches window
# open: however the search's threads run out (RE2 throws std::bad_alloc where it builds its programs), the
# program stays up, the search says it had no memory, and the log goes on. The end comes by chance, so the
# case runs several times.
source "$(dirname "$0")/lib.bash"

# The sanitizers reserve terabytes of address space for themselves: no limit on it leaves them room.
if grep -qE '^KELVANE_SANITIZE:STRING=.+' "$BUILD/CMakeCache.txt"; then
    echo "searchmemory: skipped under the sanitizers"
    exit 77
fi

FLOOD=$BUILD/flood
ROUNDS=6
ABOVE=$((100 << 20)) # address space allowed above what the program maps once its windows are open

keys() { timeout 10 xdotool key --clearmodifiers "$@"; }
matches_open() { xdotool search --onlyvisible --name '^Matches: ' >/dev/null 2>&1; }

start_display
for round in $(seq 1 $ROUNDS); do
    start_kelvane
    "$FLOOD" --random --length 1400 1 first
    sent=1
    wait_for_lines 1 || fail "round $round: the first line never reached the log"

    # The Find window counting a costly expression ("Regular expression" is two Tabs from the field).
    focus_window
    keys ctrl+f
    wait_for 10 find_panel || fail "round $round: Ctrl+F did not open the Find window"
    keys Tab Tab space shift+Tab shift+Tab ctrl+a
    timeout 10 xdotool type --delay 20 'P2-.*[A-Z]{3}'
    if [ $((round % 2)) -eq 0 ]; then
        keys alt+Return
        wait_for 10 matches_open || fail "round $round: Alt+Return opened no Matches window"
        timeout 5 xdotool windowfocus --sync "$(find_panel)" 2>/dev/null || true
    fi

    size=$(awk '/^VmSize/ { print $2 * 1024 }' /proc/$KELVANE_PID/status)
    prlimit --pid "$KELVANE_PID" --as=$((size + ABOVE)):unlimited
    for _ in $(seq 1 5); do
        "$FLOOD" --random --length 1400 --rate 40000 --first $((sent + 1)) 30000 flood
        sent=$((sent + 30000))
        kill -0 "$KELVANE_PID" 2>/dev/null || fail "round $round: the program died when memory ran out"
    done
    prlimit --pid "$KELVANE_PID" --as=unlimited
    "$FLOOD" --first $((sent + 1)) 1 after
    wait_for 60 last_line_is after || fail "round $round: the line sent once memory was back never reached the log"
    grep -qE '^kelvane: [0-9]+ lines? (was|were) dropped: there was not enough memory' "$WORK/log" \
        || fail "round $round: memory never ran out ($size bytes mapped at the start)"

    "$XPROBE" close "$WID"
    wait_for_exit 30 || fail "round $round: the program did not end after its window was closed"
    [ "$EXIT_STATUS" -eq 1 ] || fail "round $round: exit status $EXIT_STATUS, not 1"
    if grep -qiE 'sanitizer|terminate|abort|libgcc|segmentation|bad_alloc' "$WORK/kelvane.err"; then
        fail "round $round: it crashed: $(cat "$WORK/kelvane.err")"
    fi
done
echo "searchmemory: ok ($ROUNDS rounds)"
