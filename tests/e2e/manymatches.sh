#!/usr/bin/env bash
# Many Matches windows on costly expressions over a small log: together they take at most 4 times the
# program's memory without them, no more threads search than the machine has cores, and once they are all
# closed the memory is within 1.2 times of what it was before. Asked for more than 32, the program opens 32
# and says so once on stderr; closing the log with them all open ends it at once with status 1.
#   manymatches.sh KELVANE BUILD
source "$(dirname "$0")/lib.bash"

# The sanitizers' shadow memory would be most of what is measured.
if grep -qE '^KELVANE_SANITIZE:STRING=.+' "$BUILD/CMakeCache.txt"; then
    echo "manymatches: skipped under the sanitizers"
    exit 77
fi

FLOOD=$BUILD/flood
keys() { timeout 10 xdotool key --clearmodifiers "$@"; }
typed() { # replaces the Find field's text
    keys ctrl+a
    timeout 10 xdotool type --delay 20 "$1"
}
# Alt+Return in the Find window $1 times, as a person would, each time giving it the keyboard again once the
# Matches window the last one opened (which takes the keyboard) is there; past 32 none comes.
ask_for_matches() {
    local before
    for _ in $(seq 1 "$1"); do
        before=$(matches_windows)
        timeout 5 xdotool windowfocus --sync "$FIND" 2>/dev/null || true
        keys alt+Return
        [ "$before" -ge 32 ] || wait_for 10 more_windows_than "$before" || true
    done
}
more_windows_than() { [ "$(matches_windows)" -gt "$1" ]; }
matches_windows() { { xdotool search --onlyvisible --name '^Matches: ' 2>/dev/null || true; } | wc -l; }
windows_are() { [ "$(matches_windows)" -eq "$1" ]; }
rss() { awk '/^VmRSS/ { print $2 }' "/proc/$KELVANE_PID/status"; } # KiB
# The resident size once it has stopped changing: six readings in a row, half a second apart, within 2 %.
settled_rss() {
    local now last=0 steady=0
    for _ in $(seq 1 240); do
        now=$(rss)
        if [ $((now * 50)) -ge $((last * 49)) ] && [ $((now * 49)) -le $((last * 50)) ]; then
            steady=$((steady + 1))
        else
            steady=0
        fi
        [ "$steady" -lt 6 ] || break
        last=$now
        sleep 0.5
    done
    echo "$now"
}
# Threads of the program named $1 and a number.
threads_named() {
    cat /proc/"$KELVANE_PID"/task/*/comm 2>/dev/null | grep -c "^$1 [0-9]*$" || true
}
cores=$(nproc)

start_display
start_kelvane

# 14 MB of 1400-byte lines of random text, the last one known.
# On a busy machine the system may drop a few of them: the measure needs the log, not every line of it.
"$FLOOD" --random --length 1400 --rate 20000 10000 small
"$FLOOD" --first 10001 1 last
wait_for 60 last_line_is last || fail "the small log did not arrive"

# The Find window counts the costly expression; what the program takes so is the measure.
expression='[A-Z].{24}[0-9]{3}'
focus_window
keys ctrl+f
wait_for 10 find_panel || fail "Ctrl+F did not open the Find window"
FIND=$(find_panel)
keys Tab Tab space shift+Tab shift+Tab # Regular expression
typed "$expression"
without=$(settled_rss)

ask_for_matches 10
wait_for 30 windows_are 10 || fail "$(matches_windows) Matches windows opened for ten Alt+Return, not 10"
with=$(settled_rss)
echo "resident: ${without} KiB without the Matches windows, ${with} KiB with ten"
[ "$with" -le $((4 * without)) ] \
    || fail "ten Matches windows take the program from ${without} KiB to ${with} KiB, more than 4 times"

searching=$(threads_named 'search worker')
echo "search workers: $searching, cores: $cores"
if [ "$searching" -lt 1 ] || [ "$searching" -gt "$cores" ]; then
    fail "$searching search workers on $cores cores"
fi
if [ "$(threads_named 'match worker')" -ne 0 ] || [ "$(threads_named 'find worker')" -ne 0 ]; then
    fail "a window searches with workers of its own: $(cat /proc/"$KELVANE_PID"/task/*/comm | sort | uniq -c)"
fi

for id in $(xdotool search --onlyvisible --name '^Matches: '); do "$XPROBE" close "$id"; done
wait_for 30 windows_are 0 || fail "$(matches_windows) Matches windows are left after closing all"
after=$(settled_rss)
echo "resident: ${after} KiB once they are closed"
[ $((after * 10)) -le $((without * 12)) ] \
    || fail "after closing every Matches window the program holds ${after} KiB, against ${without} KiB before"

# Asked for 40 more, 32 open, and stderr says why the rest did not, once.
ask_for_matches 40
wait_for 60 windows_are 32 || fail "$(matches_windows) Matches windows opened for 40 Alt+Return, not 32"
sleep 1
windows_are 32 || fail "$(matches_windows) Matches windows, more than 32"
said=$(grep -c 'cannot open a Matches window: 32 are open, the most there may be; close one first' \
    "$WORK/kelvane.err" || true)
[ "$said" -eq 1 ] || fail "stderr says $said times that no more Matches windows may open, not once"

# Closing the log with all of them open, lines still coming, ends the program at once.
"$FLOOD" --random --length 1400 --rate 20000 100000000 flood >/dev/null 2>&1 &
PIDS+=("$!")
sleep 1
"$XPROBE" close "$WID"
wait_for_exit 5 || fail "the program did not end within 5 s of the log window's close with 32 Matches windows"
[ "$EXIT_STATUS" -eq 1 ] || fail "exit status $EXIT_STATUS, not 1"
echo "manymatches: passed"
