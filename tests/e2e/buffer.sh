#!/usr/bin/env bash
# An X server short of memory refuses the window a drawing buffer: the window is drawn straight to the
# screen, says so once on stderr, and draws from a buffer again once one can be had.
#   buffer.sh KELVANE BUILD
source "$(dirname "$0")/lib.bash"

# Text in that part of the window: it paints.
painted() { "$XPROBE" box "$WID" dark "$@" >/dev/null; }
refusals() { grep -c 'the X server refused a drawing buffer' "$WORK/kelvane.err" || true; }

command -v prlimit >/dev/null || { echo "prlimit is not installed: skipped"; exit 77; }
start_display -screen 0 4000x4000x24
start_kelvane
for i in $(seq 1 30); do send_bytes "<13>Dec 22 10:00:00 r1 kernel: ge-0/0/$i down"; done
wait_for_lines 30 || fail "the first lines did not arrive"

# Room in the server for 30 MB more: a buffer of 4000x4000 (61 MB) is refused.
vm=$(awk '/^VmSize:/ { print $2 }' "/proc/$XVFB_PID/status")
prlimit --pid "$XVFB_PID" --as=$(((vm + 30000) * 1024)) || { echo "cannot limit the X server: skipped"; exit 77; }
# Larger sizes, once refused, are not asked for again; each is drawn without a buffer.
for size in 4000 3990 3980; do
    timeout 10 xdotool windowsize "$WID" "$size" "$size"
    send_bytes "<13>Dec 22 10:00:01 r1 kernel: at $size"
done
wait_for_lines 33 || fail "the lines sent while the buffer was refused did not arrive"
wait_for 10 painted 0 0 400 700 || fail "the window refused a buffer shows no text"
[ "$(refusals)" -eq 1 ] || fail "the refused buffer was said $(refusals) times, not once"
! grep -q 'X error' "$WORK/kelvane.err" || fail "X errors on stderr"

# Small enough for the room there is: drawn from a buffer again.
timeout 10 xdotool windowsize "$WID" 500 300
send_bytes "<13>Dec 22 10:00:02 r1 kernel: back"
wait_for_lines 34 || fail "the line after the window came back did not arrive"
wait_for 10 painted 0 0 400 290 || fail "the window back to 500x300 shows no text"
kill -0 "$KELVANE_PID" || fail "the program ended"
echo "PASS"
