#!/usr/bin/env bash
# Finding from where the person is, as a person does it: after Select All (the README's way to copy the log)
# and after End, the first match found is the first in view; typing on past a match found only by wrapping
# still says it wrapped; "Not found" leaves no match selected; a search that scrolls sideways lands on a
# character's edge with what follows the match in view; a Matches window has Ctrl+F and F3 of its own and
# closes with Escape and Ctrl+W, with no window manager too; a long status shows whole.
#   findfrom.sh KELVANE BUILD [openbox|none] [DPI]
source "$(dirname "$0")/lib.bash"

DPI=${4:-96}
SELECTION=adc8f0

keys() { timeout 10 xdotool key --clearmodifiers "$@"; }
typed() { # replaces the focused Find field's text, a key at a time
    keys ctrl+a
    timeout 10 xdotool type --delay 30 "$1"
}
toggle_regex() { keys Tab Tab space shift+Tab shift+Tab; } # from the field and back to it
primary() { timeout 5 xclip -o -selection primary 2>/dev/null; }
primary_is() { [ "$(primary)" = "$1" ]; }
expect_primary() { # text, what was done
    wait_for 10 primary_is "$1" || fail "$DPI dpi: after $2 PRIMARY is '$(primary | head -c 80)', not '$1'"
}
window_named() { # an exact title, pattern characters escaped
    local id
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
    [ -n "$id" ] && echo "$id"
}
no_window_named() { ! window_named "$1"; }
focus() {
    if [ -n "${WM_PID:-}" ]; then
        timeout 5 xdotool windowactivate --sync "$1" 2>/dev/null || true
    else
        timeout 5 xdotool windowfocus --sync "$1" 2>/dev/null || true
    fi
}
field() { sed -n "s/^ *$1: *//p" <<<"$2"; } # word, xwininfo's output
geometry() { # window: "left top width height" on the screen
    local info
    info=$(xwininfo -id "$1")
    echo "$(field 'Absolute upper-left X' "$info") $(field 'Absolute upper-left Y' "$info")" \
        "$(field Width "$info") $(field Height "$info")"
}
shot() { import -window "$1" "$2" 2>/dev/null; } # window, file
# The width of the dark ink in rows [top, top + height) of a screenshot.
ink_width() { # file, top, height
    convert "$1" -crop "100000x$3+0+$2" +repage -colorspace gray -threshold 50% -trim -format '%w' info: 2>/dev/null
}
# The rows where two screenshots of one window differ: "top height".
changed_rows() { # file, file
    convert "$1" "$2" -compose difference -composite -colorspace gray -threshold 1% -trim \
        -format '%Y %h\n' info: 2>/dev/null | sed 's/^+//'
}
selection_box() { "$XPROBE" box "$1" "$SELECTION"; } # window: "x y w h" of the selection's colour
selection_box_changed() { [ "$(selection_box "$1")" != "$2" ]; }
no_selection_in() { ! selection_box "$1" >/dev/null; }

start_display
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi: $DPI"
start_kelvane
[ "${3:-}" = openbox ] && manage_if_asked openbox
SCREEN_WIDTH=$(field Width "$(xwininfo -root)")
SCREEN_HEIGHT=$(field Height "$(xwininfo -root)")

# Two lines that match far above the end, and one among the newest, in view while the log follows.
for i in $(seq 1 300); do
    case $i in
        20 | 150) send_bytes "<13>Dec 22 10:00:00 r1 kernel: ge-0/0/7 down seq=$i" ;;
        296) send_bytes "<13>Dec 22 10:00:00 r1 kernel: ge-0/0/9 flap seq=$i" ;;
        *) send_bytes "<13>Dec 22 10:00:00 r1 kernel: eth0 up $i" ;;
    esac
done
# Copying the log selects all of it with Ctrl+A, as the README says to.
wait_for_lines 300 || fail "the lines did not all arrive"

# After Select All, with the log at its end: the match in view, not the first in the log.
focus_window
keys ctrl+f
wait_for 10 find_panel || fail "Ctrl+F did not open the Find window"
FIND=$(find_panel)
toggle_regex # on
typed 'seq=[0-9]+'
expect_primary "seq=296" "Select All and typing a search"

# After End, with a word selected near the top: the match in view again.
keys Escape
wait_for 10 no_find_panel || fail "Escape did not close the Find window"
focus_window
keys ctrl+Home
timeout 10 xdotool mousemove --window "$WID" 40 5 click --repeat 2 --delay 80 1
wait_for 10 selection_box "$WID" || fail "the double click selected nothing"
keys End
wait_for 10 no_selection_in "$WID" || fail "End did not take the view away from the selected word"
keys F3
expect_primary "seq=296" "a word selected near the top, End and F3"

# Typing on past a match found only by wrapping says at every key that it wrapped. The status line is
# measured where it changes between that and what Next says after it, "2 of 2".
focus_window
keys End ctrl+f
wait_for 10 find_panel || fail "Ctrl+F did not open the Find window again"
toggle_regex # off: plain text again
typed 'ge-0/0/7 down'
expect_primary "ge-0/0/7 down" "typing a search found only by wrapping"
sleep 0.3 # the status comes with the count, after the match
shot "$FIND" "$WORK/wrapped.png"
keys Return
status_changed() { shot "$FIND" "$WORK/next.png" && [ -n "$(changed_rows "$WORK/wrapped.png" "$WORK/next.png")" ]; }
wait_for 10 status_changed || fail "Return changed nothing in the Find window"
read -r status_top status_height < <(changed_rows "$WORK/wrapped.png" "$WORK/next.png")
wrapped_width=$(ink_width "$WORK/wrapped.png" "$status_top" "$status_height")
next_width=$(ink_width "$WORK/next.png" "$status_top" "$status_height")
((wrapped_width > 2 * next_width)) \
    || fail "$DPI dpi: typing on after a wrap did not say so: its status is $wrapped_width px wide, Next's $next_width"

# Not found: no match is left selected beside it.
wait_for 10 selection_box "$WID" || fail "the match found is not in view"
typed 'ge-0/0/7 downX'
wait_for 10 no_selection_in "$WID" || fail "$DPI dpi: 'Not found' left the previous match selected"

# A long line: a search that must move the view far sideways puts the match in the middle, its left edge
# on a character's, with the line after it in view.
send_bytes "$(printf 'M%.0s' $(seq 1 300))NEEDLE$(printf 'M%.0s' $(seq 1 60))"
wait_for_lines 301 || fail "the long line did not arrive"
focus_window
keys End ctrl+f
wait_for 10 find_panel || fail "Ctrl+F did not open the Find window for the long line"
typed 'NEEDLE'
expect_primary "NEEDLE" "searching the long line"
wait_for 10 selection_box "$WID" || fail "the match on the long line is not in view"
read -r match_left _ match_width _ < <(selection_box "$WID")
read -r _ _ log_width _ < <(geometry "$WID")
bar=$(((14 * DPI + 48) / 96))
advance=$(((match_width + 3) / 6))
after=$((log_width - bar - match_left - match_width))
((match_left % advance == 0)) \
    || fail "$DPI dpi: the match starts $match_left px in, not on a character's edge (each $advance px)"
((after >= 3 * advance)) || fail "$DPI dpi: only $after px of the line show after the match"
shot root "$WORK/sideways.png"

# A Matches window: Ctrl+F opens a Find window of its own, which finds in its lines, and F3 goes on there;
# the log's Find stays the log's.
MATCHES_TITLE='Matches: seq=\[0-9\]\+'
open_matches() {
    focus "$FIND"
    keys alt+Return
    wait_for 10 window_named "$MATCHES_TITLE" || fail "Alt+Return did not open a Matches window"
    MATCHES=$(window_named "$MATCHES_TITLE")
}
closes_matches() { # the key
    focus "$MATCHES"
    keys "$1"
    wait_for 10 no_window_named "$MATCHES_TITLE" || fail "$DPI dpi: $1 did not close the Matches window"
}
focus "$FIND"
toggle_regex # on again
typed 'seq=[0-9]+'
open_matches
focus "$MATCHES"
keys ctrl+f
wait_for 10 window_named "Find in $MATCHES_TITLE" || fail "$DPI dpi: Ctrl+F opened no Find window for the Matches window"
window_named 'Find' >/dev/null || fail "the log's Find window went"
typed 'kernel: ge-0/0/'
expect_primary "kernel: ge-0/0/" "a search in the Matches window"
wait_for 10 selection_box "$MATCHES" || fail "$DPI dpi: the Matches window's match is not selected in it"
first=$(selection_box "$MATCHES")
focus "$MATCHES"
keys F3
wait_for 10 selection_box_changed "$MATCHES" "$first" || fail "$DPI dpi: F3 in the Matches window did not go on"
shot root "$WORK/matches-find.png"

# Escape closes the Matches window, and so does Ctrl+W another: with no window manager too.
closes_matches Escape
open_matches
closes_matches ctrl+w
kill -0 "$KELVANE_PID" || fail "closing a Matches window ended the program"

# A long status is shown whole: the Find window widens within the screen, and wraps what is wider still.
focus "$FIND"
read -r _ _ find_width find_height < <(geometry "$FIND")
long='(GigabitEthernet0/0/1 is administratively down, line protocol is down, and the rest of a long'
long+=' expression pasted whole into the field, which goes on past any width a window might have'
typed "$long"
grown() {
    local width height
    read -r _ _ width height < <(geometry "$FIND")
    [ "$width" -gt "$find_width" ] && [ "$height" -gt "$find_height" ]
}
wait_for 10 grown || fail "$DPI dpi: the Find window did not grow for a long status: $(geometry "$FIND")"
read -r left top width height < <(geometry "$FIND")
{ [ "$left" -ge 0 ] && [ "$top" -ge 0 ] && [ $((left + width)) -le "$SCREEN_WIDTH" ] \
    && [ $((top + height)) -le "$SCREEN_HEIGHT" ]; } \
    || fail "$DPI dpi: the grown Find window ($left $top $width $height) is not on the screen"
shot root "$WORK/long-status.png"
[ -n "${KELVANE_SHOTS:-}" ] && cp "$WORK"/*.png "$KELVANE_SHOTS"/

"$XPROBE" close "$WID"
wait_for_exit 10 || fail "the program did not end when its log window was closed"
[ "$EXIT_STATUS" -eq 1 ] || fail "exit status $EXIT_STATUS, not 1"
if grep -qiE 'sanitizer|terminate|abort|segmentation' "$WORK/kelvane.err"; then fail "it crashed on the way"; fi
echo "findfrom ${3:-none} $DPI dpi: ok"
