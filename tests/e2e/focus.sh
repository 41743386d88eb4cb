#!/usr/bin/env bash
# The keyboard follows the person between the log window and the Find window: a click into the log gives it
# the keys, Ctrl+F gives them to the Find window's field while the pointer stays over the log, a click back
# into either window takes them along, and Escape closes the Find window and hands them back to the log.
# With no window manager the windows do what a manager would; under one they leave it to the manager.
#   focus.sh KELVANE BUILD [openbox]   (openbox: under that window manager)
source "$(dirname "$0")/lib.bash"

start_display
start_kelvane
manage_if_asked "${3:-}"

for i in $(seq 1 30); do
    case $i in
        10) send_bytes "<13>Dec 22 10:00:00 r1 kernel: ge-0/0/7 down seq=1" ;;
        20) send_bytes "<13>Dec 22 10:00:00 r1 kernel: ge-0/0/7 down seq=2" ;;
        *) send_bytes "<13>Dec 22 10:00:00 r1 kernel: eth0 up $i" ;;
    esac
done
wait_for_lines 30 || fail "the lines did not all arrive"

keys() { timeout 10 xdotool key --clearmodifiers "$@"; }
focus() { xdotool getwindowfocus 2>/dev/null; }
focused() { [ "$(focus)" = "$1" ]; }
click() { timeout 10 xdotool mousemove --window "$1" "$2" "$3" click 1; }
primary() { timeout 5 xclip -o -selection primary 2>/dev/null; }
primary_is() { [ "$(primary)" = "$1" ]; }
expect_primary() { # text, what was done
    wait_for 10 primary_is "$1" || fail "after $2 PRIMARY is '$(primary | head -c 200)', not '$1'"
}
# Ctrl+A selected the whole log, so the log had the keys.
log_took_keys() { [ "$(primary | head -n1)" = "<13>Dec 22 10:00:00 r1 kernel: eth0 up 1" ]; }

click "$WID" 100 40
wait_for 10 focused "$WID" || fail "a click into the log did not give it the keyboard (it is with $(focus))"
keys ctrl+f
wait_for 10 find_panel || fail "Ctrl+F did not open the Find window"
FIND=$(find_panel)
wait_for 10 focused "$FIND" || fail "the Find window did not get the keyboard as it opened (it is with $(focus))"
timeout 10 xdotool type --delay 20 'seq=1'
expect_primary "seq=1" "typing in the Find window with the pointer over the log"

click "$WID" 100 40
wait_for 10 focused "$WID" || fail "a click back into the log did not give it the keyboard (it is with $(focus))"
keys ctrl+a
wait_for 10 log_took_keys || fail "after a click into the log, Ctrl+A did not select the log"

# Into the field, right of its label.
click "$FIND" 200 20
wait_for 10 focused "$FIND" || fail "a click into the Find window's field did not give it the keyboard"
keys ctrl+a
timeout 10 xdotool type --delay 20 'seq=2'
expect_primary "seq=2" "a click into the field and typing"

keys Escape
wait_for 10 no_find_panel || fail "Escape did not close the Find window"
wait_for 10 focused "$WID" || fail "the log did not get the keyboard back when the Find window closed"
keys ctrl+a
wait_for 10 log_took_keys || fail "after the Find window closed, Ctrl+A did not select the log"

echo "focus${3:+ ($3)}: ok"
