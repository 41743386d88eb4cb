#!/usr/bin/env bash
# What another program on the same desktop can send the window, and how the window takes it: a synthetic
# ConfigureNotify claiming 32767x32767 changes nothing, and a real resize to that size costs the X server no
# buffer that large, the window painting on; synthetic Alt+Return presses to the Find window open no
# Matches window while a real one does; and storms of real and of synthetic resizes, with highlights and a
# Matches window open over 10,000 long lines, leave no _NET_WM_PING unanswered beyond 100 ms. A menu asked
# for again and again while another program holds the pointer says why once, not each time.
#   hostile.sh KELVANE BUILD [openbox]   (openbox: under that window manager)
source "$(dirname "$0")/lib.bash"

XHOSTILE=$BUILD/xhostile
FLOOD=$BUILD/flood
keys() { timeout 10 xdotool key --clearmodifiers "$@"; }
typed() { # replaces the Find field's text
    keys ctrl+a
    timeout 10 xdotool type --delay 20 "$1"
}
matches_windows() { xdotool search --onlyvisible --name '^Matches: ' 2>/dev/null | wc -l; }
one_matches_window() { [ "$(matches_windows)" -eq 1 ]; }
size_of() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p'; }
size_is() { [ "$(size_of "$WID")" = "$1" ]; }
server_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$XVFB_PID/status"; }
# Dark pixels (text) in the top left of the window: it paints.
painted() { "$XPROBE" box "$WID" dark 0 0 300 100 >/dev/null; }
no_x_errors() {
    ! grep -q 'X error' "$WORK/kelvane.err" || fail "X errors on stderr: $(grep -c 'X error' "$WORK/kelvane.err")"
}

start_display
start_kelvane
manage_if_asked "${3:-}"
for i in $(seq 1 20); do send_bytes "<13>Dec 22 10:00:00 r1 kernel: ge-0/0/$i down"; done
wait_for_lines 20 || fail "the first lines did not arrive"
wait_for 10 painted || fail "the window shows no text"

# Another program holds the pointer: the menu cannot take it, and says so once for the whole burst.
"$XHOSTILE" grab >"$WORK/grab.out" &
PIDS+=($!)
wait_for 10 grep -q grabbed "$WORK/grab.out" || fail "the other program could not take the pointer"
focus_window
for _ in 1 2 3 4 5 6; do
    keys Menu
    sleep 0.7 # the menu waits half a second for the pointer before it gives up
done
said=$(grep -c 'cannot show "Log menu": another program holds the pointer' "$WORK/kelvane.err" || true)
[ "$said" -eq 1 ] || fail "the menu's failure was said $said times for one burst, not once"
kill "${PIDS[-1]}"

# One synthetic ConfigureNotify, as any client may send: believed, it made the window build a buffer of
# 32767x32767 (4 GiB in the server).
size=$(size_of "$WID")
before=$(server_kib)
"$XHOSTILE" configure "$WID" 32767 32767
send_bytes "<13>Dec 22 10:00:01 r1 kernel: after the claim"
wait_for_lines 21 || fail "the line after the synthetic ConfigureNotify did not arrive"
[ "$(size_of "$WID")" = "$size" ] || fail "the window is $(size_of "$WID") after the claim, not $size"
grown=$(($(server_kib) - before))
echo "the X server after a synthetic 32767x32767: $grown KiB more"
[ "$grown" -lt 102400 ] || fail "the X server grew by $grown KiB after a synthetic ConfigureNotify"
no_x_errors

# A real resize to as large as the server allows: the window is that large, its buffer no larger than the
# screen, and it paints on.
timeout 10 xdotool windowsize "$WID" 32767 32767
wait_for 10 size_is 32767x32767 || fail "the window never grew: $(size_of "$WID")"
send_bytes "<13>Dec 22 10:00:02 r1 kernel: while huge"
wait_for_lines 22 || fail "the line sent while the window was huge did not arrive"
wait_for 10 painted || fail "the huge window shows no text"
grown=$(($(server_kib) - before))
echo "the X server with the window at 32767x32767: $grown KiB more"
[ "$grown" -lt 204800 ] || fail "the X server grew by $grown KiB for a window of 32767x32767"
timeout 10 xdotool windowsize "$WID" "${size%x*}" "${size#*x}"
wait_for 10 size_is "$size" || fail "the window did not come back to $size"
wait_for 10 painted || fail "the window shows no text once back to its size"
no_x_errors

# The log that the storms below resize: long lines, every tenth a match.
"$FLOOD" --length 1400 --rate 20000 10000 storm
wait_for_lines 10022 60 || fail "the 10,000 long lines did not all arrive"

# Synthetic Alt+Return to the Find window: each, believed, would open a Matches window.
focus_window
keys ctrl+f
wait_for 10 find_panel || fail "Ctrl+F did not open the Find window"
FIND=$(find_panel)
typed 'storm [0-9]{7}0 .*[a-z]{3}'
"$XHOSTILE" keys "$FIND" 100
sleep 1
[ "$(matches_windows)" -eq 0 ] || fail "synthetic Alt+Return opened $(matches_windows) Matches windows"
# A person's Alt+Return (the server's own input, as xdotool makes it) still opens one.
keys alt+Return
wait_for 10 one_matches_window || fail "a real Alt+Return opened $(matches_windows) Matches windows, not 1"

# Storms, the Find window's highlights and the Matches window open: the window's thread keeps answering.
for kind in real synthetic; do
    report=$("$XHOSTILE" storm "$WID" 5000 "$kind")
    echo "$kind resizes: $report"
    read -r pings answered longest < <(tr -c '0-9\n' ' ' <<<"$report")
    [ "$answered" -eq "$pings" ] || fail "$kind resizes: $((pings - answered)) of $pings pings unanswered in 1 s"
    [ "$longest" -le 100 ] || fail "$kind resizes: a ping waited $longest ms for its answer"
done
[ "$(size_of "$WID")" = "$size" ] || fail "the window is $(size_of "$WID") after the storms, not $size"
send_bytes "<13>Dec 22 10:00:03 r1 kernel: after the storms"
wait_for_lines 10023 || fail "the line after the storms did not arrive"
no_x_errors
kill -0 "$KELVANE_PID" || fail "the program ended"
echo "PASS"
