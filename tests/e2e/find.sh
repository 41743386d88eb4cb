#!/usr/bin/env bash
# Finding in the log as a person does it, under a window manager: Ctrl+F, typing, Return, F3, Previous,
# wrapping, not found, an invalid expression, Escape, lines arriving during a search, a costly expression
# given up, and closing the log window with the Find window open and that expression counting.
source "$(dirname "$0")/lib.bash"

start_display
# The manager comes second and takes in the window already there: one mapped while it starts may be missed.
start_kelvane
manage_if_asked openbox
# At the right edge of the screen, where the Find window has no room on the log window's right.
timeout 10 xdotool windowmove --sync "$WID" 670 175 || fail "the log window could not be moved"

# Three lines to find among others, far enough apart that finding one scrolls the log.
for i in $(seq 1 300); do
    case $i in
        50) send_bytes "<13>Dec 22 10:00:00 r1 kernel: ge-0/0/7 down seq=1" ;;
        150) send_bytes "<13>Dec 22 10:00:00 r1 kernel: ge-0/0/7 down seq=2" ;;
        250) send_bytes "<13>Dec 22 10:00:00 r1 kernel: ge-0/0/7 down seq=3" ;;
        *) send_bytes "<13>Dec 22 10:00:00 r1 kernel: eth0 up $i" ;;
    esac
done
wait_for_lines 300 || fail "the lines did not all arrive"

primary() { timeout 5 xclip -o -selection primary 2>/dev/null; }
primary_is() { [ "$(primary)" = "$1" ]; }
expect_primary() { # text, what was done
    wait_for 10 primary_is "$1" || fail "after $2 PRIMARY is '$(primary)', not '$1'"
}
keys() { timeout 10 xdotool key --clearmodifiers "$@"; }
focus_log() { focus_window; }
text_hash() { "$XPROBE" area "$WID" 0 0 317 127; }
hbar_hash() { "$XPROBE" area "$WID" 0 127 317 14; }
hbar_changed_from() { [ "$(hbar_hash)" != "$1" ]; }
# The selection's colour in the log window: the match is drawn there, so it is in view.
match_in_view() {
    import -window "$WID" "$WORK/log.png" 2>/dev/null
    convert "$WORK/log.png" -format %c histogram:info:- 2>/dev/null | grep -i '#ADC8F0' >/dev/null
}

focus_log
keys ctrl+f
wait_for 10 find_panel || fail "Ctrl+F did not open the Find window"
FIND=$(find_panel)
properties=$(xprop -id "$FIND")
grep -q "^WM_TRANSIENT_FOR(WINDOW): window id # $(printf '0x%x' "$WID")\$" <<<"$properties" \
    || fail "the Find window does not belong to the log window: $properties"
grep -q '_NET_WM_STATE_SKIP_TASKBAR' <<<"$properties" || fail "the Find window is on the taskbar: $properties"
left=$(xwininfo -id "$FIND" | sed -n 's/.*Absolute upper-left X: *//p')
width=$(xwininfo -id "$FIND" | sed -n 's/.*Width: *//p')
log_left=$(xwininfo -id "$WID" | sed -n 's/.*Absolute upper-left X: *//p')
{ [ "$left" -ge 0 ] && [ $((left + width)) -lt "$log_left" ]; } \
    || fail "the Find window (x $left, width $width) is not on the screen left of the log window (x $log_left)"

# The field takes any text through the input method, and copies and pastes it.
clipboard() { timeout 5 xclip -o -selection clipboard 2>/dev/null; }
clipboard_is() { [ "$(clipboard)" = "$1" ]; }
# xdotool reads its text in the locale's encoding, and with none set (a fresh root shell, a container) it
# takes these bytes for invalid: it is given UTF-8's own, whatever the caller's.
LC_ALL=C.UTF-8 timeout 10 xdotool type --delay 50 'é日'
keys ctrl+a ctrl+c
wait_for 10 clipboard_is 'é日' || fail "typed UTF-8 came back from the clipboard as '$(clipboard)'"
printf 'ge-0/0/7 down' | timeout 5 xclip -selection clipboard
keys ctrl+a ctrl+v
expect_primary "ge-0/0/7 down" "pasting into the field"

# Plain text in another case, found as the person types; Return goes on to the next.
keys ctrl+a
timeout 10 xdotool type --delay 20 'GE-0/0/7 DOWN'
expect_primary "ge-0/0/7 down" "typing"
keys Return
expect_primary "ge-0/0/7 down" "Return"

# Tab to "Regular expression", turn it on, back to the field, and look for the numbered lines.
keys Tab Tab space shift+Tab shift+Tab ctrl+a
timeout 10 xdotool type --delay 20 'ge-0/0/[0-9]+ .*seq=[0-9]'
expect_primary "ge-0/0/7 down seq=2" "typing an expression from the second match"
keys Return
expect_primary "ge-0/0/7 down seq=3" "Return"
keys Return
expect_primary "ge-0/0/7 down seq=1" "Return at the last match, wrapping to the top"
wait_for 10 match_in_view || fail "the match at the top is not in view"
keys shift+Return
expect_primary "ge-0/0/7 down seq=3" "Shift+Return at the first match, wrapping to the bottom"
timeout 10 xdotool search --onlyvisible --name '^Find$' windowactivate --sync >/dev/null 2>&1 || true
wait_for 10 find_panel || fail "the Find window went away"

# Not found and an invalid expression select nothing new and break nothing. (Typing them finds what their
# beginnings match; Return then must not move.)
for text in 'no such thing' 'ge-0/0/('; do
    keys ctrl+a
    timeout 10 xdotool type --delay 20 "$text"
    sleep 0.3 # nothing to wait for: what typing found stays
    before=$(primary)
    keys Return
    sleep 0.3
    [ "$(primary)" = "$before" ] || fail "Return on '$text' changed PRIMARY from '$before' to '$(primary)'"
done
kill -0 "$KELVANE_PID" || fail "the program ended on an invalid expression"
# Found from where the person is: the third line, in view since Shift+Return took the log there.
keys ctrl+a
timeout 10 xdotool type --delay 20 'seq=[0-9]'
expect_primary "seq=3" "an expression typed after a failed one"

# Escape closes the Find window; the keys of the log window go on with the last search.
keys Escape
wait_for 10 no_find_panel || fail "Escape did not close the Find window"
focus_log
keys F3
expect_primary "seq=1" "F3 at the last, wrapping"
keys shift+F3
expect_primary "seq=3" "Shift+F3 at the first, wrapping"
keys shift+F3
expect_primary "seq=2" "Shift+F3"
keys ctrl+g
expect_primary "seq=3" "Ctrl+G"
keys ctrl+shift+g
expect_primary "seq=2" "Ctrl+Shift+G"

# A match on the last lines holds the log there: lines arriving below it move nothing in the text area.
# (They are all in once a line longer than any before widens the horizontal bar's range.)
send_bytes "<13>Dec 22 10:00:00 r1 kernel: ge-0/0/7 down seq=4"
primary_changed_from() { [ "$(primary)" != "$1" ]; }
next_is_the_newest() {
    local before
    before=$(primary)
    keys F3
    wait_for 5 primary_changed_from "$before" && primary_is "seq=4"
}
wait_for 20 next_is_the_newest || fail "F3 did not find the line that arrived last"
# The rows from 100 on hold the sign that says lines arrived below.
held_hash() { "$XPROBE" area "$WID" 0 0 317 100; }
held=$(held_hash)
bar=$(hbar_hash)
for i in $(seq 1 20); do send_bytes "<13>Dec 22 10:00:00 r1 kernel: eth0 up after $i"; done
send_bytes "$(head -c 400 /dev/zero | tr '\0' M)"
wait_for 20 hbar_changed_from "$bar" || fail "the lines sent after the match never arrived"
[ "$(held_hash)" = "$held" ] || fail "lines arriving moved the log away from the match on its last lines"

# Lines that arrive while searches run all appear.
for i in $(seq 1 2000); do send_bytes "<13>Dec 22 10:00:01 r2 app: during the search $i"; done &
sender=$!
for _ in 1 2 3 4 5 6 7 8 9 10; do keys F3; done
wait "$sender"
wait_for_lines 2322 || fail "lines sent during the searches are missing: $(wc -l <"$WORK/log") of 2322"

# A costly expression over long lines, which a sender chooses, gives way at once: clearing the field leaves
# the log taking lines while the search would still be counting. This one takes about a tenth of a second
# for each line; every valid start of it typed on the way is such a search too. (The expression is still a
# regular one: the box was ticked above.)
costly='(?:.{0,100}){10}(?:.{0,100}){10}Q'
type_costly() {
    keys ctrl+a
    timeout 10 xdotool type --delay 20 "$costly"
    wait_for 20 primary_is_long || fail "the costly expression found nothing: PRIMARY is '$(primary | head -c 80)'"
}
primary_is_long() { [[ "$(primary)" == *[Qq] ]]; } # the case does not count
"$BUILD/flood" --random --length 1400 3000 long
wait_for_lines 5322 || fail "the long lines did not all arrive: $(wc -l <"$WORK/log") of 5322"
focus_log
keys ctrl+f
wait_for 10 find_panel || fail "Ctrl+F did not open the Find window for the costly search"
type_costly
keys ctrl+a BackSpace
for i in $(seq 1 20); do send_bytes "<13>Dec 22 10:00:02 r3 app: after the costly search $i"; done
wait_for_lines 5342 10 || fail "the log stopped taking lines when the costly search was given up"

# The window manager's close button closes the Find window alone.
focus_log
keys ctrl+f
wait_for 10 find_panel || fail "Ctrl+F did not open the Find window again"
"$XPROBE" close "$(find_panel)"
wait_for 10 no_find_panel || fail "the window manager's close did not close the Find window"
kill -0 "$KELVANE_PID" || fail "closing the Find window ended the program"

# Closing the log window with the Find window open ends the program with status 1, without waiting for the
# costly search it is counting.
focus_log
keys ctrl+f
wait_for 10 find_panel || fail "Ctrl+F did not open the Find window after it was closed"
type_costly
"$XPROBE" close "$WID"
wait_for_exit 10 || fail "the program did not end when its log window was closed"
[ "$EXIT_STATUS" -eq 1 ] || fail "exit status $EXIT_STATUS, not 1"
if grep -qiE 'sanitizer|terminate|abort|segmentation' "$WORK/kelvane.err"; then fail "it crashed on the way out"; fi

echo "find: ok"
