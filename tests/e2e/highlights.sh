#!/usr/bin/env bash
# Every match in view highlighted and marked on the vertical scroll bar, judged by the pixels a person sees:
# nothing before the Find window opens, highlights and marks while it shows a query that matches, following
# what is typed and the lines that arrive, nothing for an invalid expression, and nothing once Escape or the
# close button has closed the Find window.
#   highlights.sh KELVANE BUILD [openbox]   (openbox: under that window manager)
source "$(dirname "$0")/lib.bash"

# The log window's text and its vertical bar, in its own pixels; the kit's highlight and mark colours.
TEXT=(0 0 317 127)
VBAR=(317 0 14 127)
HIGHLIGHT=ffdd78
# Marks of any strength: from a light tick to the full mark colour, de8200.
MARK=warm

highlights() { "$XPROBE" box "$WID" "$HIGHLIGHT" "${TEXT[@]}"; }
marks() { "$XPROBE" box "$WID" "$MARK" "${VBAR[@]}"; }
shown() { highlights && marks; }
gone() { ! highlights && ! marks; }
expect_shown() { wait_for 10 shown || fail "$1: highlights '$(highlights)', marks '$(marks)'"; }
expect_gone() { wait_for 10 gone || fail "$1: still highlights '$(highlights)', marks '$(marks)'"; }
keys() { timeout 10 xdotool key --clearmodifiers "$@"; }
typed() { # replaces the field's text
    keys ctrl+a
    timeout 10 xdotool type --delay 20 "$1"
}

start_display
start_kelvane
manage_if_asked "${3:-}"

# Every third line goes down: any stretch of the log in view holds a few matches besides the one selected.
for i in $(seq 1 300); do
    if [ $((i % 3)) -eq 0 ]; then
        send_bytes "<13>Dec 22 10:00:00 r1 kernel: ge-0/0/$i down"
    else
        send_bytes "<13>Dec 22 10:00:00 r1 kernel: eth0 up $i"
    fi
done
wait_for_lines 300 || fail "the lines did not all arrive"
focus_window
keys End
expect_gone "before the Find window opens"

keys ctrl+f
wait_for 10 find_panel || fail "Ctrl+F did not open the Find window"
typed 'DOWN'
expect_shown "typing a word on every third line"
read -r _ _ _ height < <(highlights)
[ "$height" -gt 30 ] || fail "the highlights ($(highlights)) are not on several lines of the log"

typed 'no such thing'
expect_gone "typing what is nowhere"
keys Tab Tab space shift+Tab shift+Tab # Regular expression
typed 'ge-0/0/('
expect_gone "an invalid expression"
typed 'ge-0/0/[0-9]+ d'
expect_shown "a valid expression"

# Lines that match arrive at the bottom of the log, where it follows: they come with their highlights.
focus_window
keys End
before=$("$XPROBE" area "$WID" "${TEXT[@]}")
text_changed_from() { [ "$("$XPROBE" area "$WID" "${TEXT[@]}")" != "$1" ]; }
for i in $(seq 301 310); do send_bytes "<13>Dec 22 10:00:01 r2 kernel: ge-0/0/$i down, up again"; done
wait_for 10 text_changed_from "$before" || fail "the lines that arrived did not show"
bottom_highlighted() {
    local y
    read -r _ y _ _ < <("$XPROBE" box "$WID" "$HIGHLIGHT" 0 100 317 27) && [ "$y" -ge 100 ]
}
wait_for 10 bottom_highlighted || fail "the lines that arrived at the bottom are not highlighted"

timeout 10 xdotool search --onlyvisible --name '^Find$' windowactivate --sync >/dev/null 2>&1 || true
focus_find() { timeout 5 xdotool windowfocus --sync "$(find_panel)" 2>/dev/null || true; }
focus_find
keys Escape
wait_for 10 no_find_panel || fail "Escape did not close the Find window"
expect_gone "Escape"

focus_window
keys ctrl+f
wait_for 10 find_panel || fail "Ctrl+F did not open the Find window again"
expect_shown "the Find window shown again with its expression"
"$XPROBE" close "$(find_panel)"
wait_for 10 no_find_panel || fail "the close button did not close the Find window"
expect_gone "the close button"

kill -0 "$KELVANE_PID" || fail "the program ended"
echo "highlights${3:+ ($3)}: ok"
