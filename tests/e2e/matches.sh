#!/usr/bin/env bash
# The matching lines in windows of their own, as a person uses them: Alt+Return and "Show matching lines"
# open a Matches window whose copied text is exactly the lines sent that match, and which grows as more
# arrive; an invalid expression opens none; Return on a selection and a double click take the log to the
# line; two windows at once, each with its query; and closing the log with them open, under a flood, ends
# the program with status 1.
#   matches.sh KELVANE BUILD [openbox]   (openbox: under that window manager)
source "$(dirname "$0")/lib.bash"

keys() { timeout 10 xdotool key --clearmodifiers "$@"; }
typed() { # replaces the Find field's text
    keys ctrl+a
    timeout 10 xdotool type --delay 20 "$1"
}
clipboard() { timeout 5 xclip -o -selection clipboard 2>/dev/null; }
primary() { timeout 5 xclip -o -selection primary 2>/dev/null; }
primary_is() { [ "$(primary)" = "$1" ]; }
# The window titled exactly $1 (no pattern characters in it but those escaped).
window_named() {
    local id
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
    [ -n "$id" ] && echo "$id"
}
matches_windows() { xdotool search --onlyvisible --name '^Matches: ' 2>/dev/null | wc -l; }
focus() {
    if [ -n "${WM_PID:-}" ]; then
        timeout 5 xdotool windowactivate --sync "$1" 2>/dev/null || true
    else
        timeout 5 xdotool windowfocus --sync "$1" 2>/dev/null || true
    fi
}
# The text of Matches window $1, copied with the keyboard as a person would.
copied() {
    focus "$1"
    keys ctrl+a ctrl+c
    clipboard
}
copied_is() { [ "$(copied "$1")" = "$2" ]; }
expect_text() { # window, the lines it must hold, what was done
    wait_for 15 copied_is "$1" "$2" || fail "$3: the Matches window holds '$(copied "$1")', not '$2'"
}
# The log's selection colour is in view in the log window.
selection_in_log() {
    import -window "$WID" "$WORK/log.png" 2>/dev/null
    convert "$WORK/log.png" -format %c histogram:info:- 2>/dev/null | grep -i '#ADC8F0' >/dev/null
}

start_display
start_kelvane
manage_if_asked "${3:-}"

# Every tenth line goes down; the first of them scrolls out of the log's view long before the last.
expected=""
for i in $(seq 1 300); do
    if [ $((i % 10)) -eq 5 ]; then
        line="<13>Dec 22 10:00:00 r$((i % 4)) kernel: ge-0/0/$i down"
        expected+="${expected:+$'\n'}$line"
    else
        line="<13>Dec 22 10:00:00 r1 sshd[42]: accepted from 10.0.0.$i"
    fi
    send_bytes "$line"
done
wait_for_lines 300 || fail "the lines did not all arrive"

focus_window
keys ctrl+f
wait_for 10 find_panel || fail "Ctrl+F did not open the Find window"
FIND=$(find_panel)
typed 'DOWN'
keys alt+Return
wait_for 10 window_named 'Matches: DOWN' || fail "Alt+Return did not open 'Matches: DOWN'"
DOWN=$(window_named 'Matches: DOWN')
expect_text "$DOWN" "$expected" "the window opened"

# New lines that match come in at its end; the others do not.
for i in $(seq 301 320); do
    if [ $((i % 10)) -eq 5 ]; then
        line="<13>Dec 22 10:00:01 r2 kernel: ge-0/0/$i down, then up"
        expected+=$'\n'"$line"
    else
        line="<13>Dec 22 10:00:01 r1 sshd[42]: accepted from 10.0.1.$i"
    fi
    send_bytes "$line"
done
expect_text "$DOWN" "$expected" "lines arrived"

# Return with everything selected shows the first line in the log, selected whole, in view.
first=$(head -n1 <<<"$expected")
second=$(sed -n 2p <<<"$expected")
focus "$DOWN"
keys ctrl+a Return
wait_for 10 primary_is "$first" || fail "Return: PRIMARY is '$(primary)', not '$first'"
wait_for 10 selection_in_log || fail "Return: the line is not in view in the log"
if [ -n "${WM_PID:-}" ]; then
    log_active() { [ "$(xdotool getactivewindow)" = "$WID" ]; }
    wait_for 10 log_active || fail "Return: the log window did not come to the front"
fi

# A double click on the second line, at the top, does the same for that line.
focus "$DOWN"
keys Home
half_line=6
timeout 10 xdotool mousemove --window "$DOWN" 60 $((half_line + 15)) click --repeat 2 --delay 80 1
wait_for 10 primary_is "$second" || fail "double click: PRIMARY is '$(primary)', not '$second'"
wait_for 10 selection_in_log || fail "double click: the line is not in view in the log"

# An invalid expression opens nothing; a valid one, with the button this time, opens a second window.
focus "$FIND"
keys Tab Tab space shift+Tab shift+Tab # Regular expression
typed 'ge-0/0/('
keys alt+Return
typed 'r[23] kernel: ge-0/0/[0-9]+ down'
keys Tab Tab Tab space # Show matching lines
wait_for 10 window_named 'Matches: r\[23\] kernel: ge-0/0/\[0-9\]\+ down' \
    || fail "the button did not open a window for the expression"
REGEX=$(window_named 'Matches: r\[23\] kernel: ge-0/0/\[0-9\]\+ down')
[ "$(matches_windows)" -eq 2 ] || fail "$(matches_windows) Matches windows, not 2: an invalid expression opened one"
regex_expected=$(grep -E 'r[23] kernel: ge-0/0/[0-9]+ down' <<<"$expected")
expect_text "$REGEX" "$regex_expected" "the second window opened"

# Both grow, each with its own query.
line="<13>Dec 22 10:00:02 r3 kernel: ge-0/0/999 down"
send_bytes "$line"
send_bytes "<13>Dec 22 10:00:02 r0 kernel: ge-0/0/998 down"
expected+=$'\n'"$line"$'\n'"<13>Dec 22 10:00:02 r0 kernel: ge-0/0/998 down"
regex_expected+=$'\n'"$line"
expect_text "$REGEX" "$regex_expected" "lines arrived with two windows open"
expect_text "$DOWN" "$expected" "lines arrived with two windows open"

# Closing the log window while a flood pours in (many of its lines go down) closes them all and ends the
# program with status 1.
focus "$DOWN"
keys End
before=$("$XPROBE" area "$DOWN" 0 0 200 60)
"$BUILD/flood" --rate 300000 100000000 flood >/dev/null 2>&1 &
FLOOD=$!
PIDS+=("$FLOOD")
flooding() { [ "$("$XPROBE" area "$DOWN" 0 0 200 60)" != "$before" ]; }
wait_for 15 flooding || fail "the flood's lines never reached the Matches window"
"$XPROBE" close "$WID"
wait_for_exit 3 || fail "the program did not end within 3 s of the log window's close while flooded"
[ "$EXIT_STATUS" -eq 1 ] || fail "exit status $EXIT_STATUS, not 1"
if grep -qiE 'sanitizer|terminate|abort|segmentation' "$WORK/kelvane.err"; then fail "it crashed on the way out"; fi

echo "matches${3:+ ($3)}: ok"
