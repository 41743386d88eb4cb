#!/usr/bin/env bash
# The log's context menu as a person uses it, by mouse and by keyboard: Copy (only with a selection), Select
# All, Find…, "Follow newest line" and About Kelvane, a click, a press-drag-release, a click outside, Escape.
#   menu.sh KELVANE BUILD [openbox]   (openbox: under that window manager)
source "$(dirname "$0")/lib.bash"

start_display
start_kelvane
manage_if_asked "${3:-}"

for i in $(seq 1 40); do send_bytes "line $i"; done
wait_for_lines 40 || fail "the lines did not all arrive"

key() { timeout 5 xdotool key --clearmodifiers "$@"; }
selection() { timeout 5 xclip -o -selection "$1" 2>/dev/null; }
selection_is() { [ "$(selection "$1")" = "$2" ]; }
something_selected() { [ -n "$(selection primary)" ]; }
lines_selected() { [ "$(selection primary | wc -l)" -ge "$1" ]; } # at least $1
menu() {
    local id
    id=$(xdotool search --onlyvisible --name '^Log menu$' 2>/dev/null | head -n1)
    [ -n "$id" ] && echo "$id"
}
no_menu() { ! menu; }
find_panel() { xdotool search --onlyvisible --name '^Find$' 2>/dev/null | grep -q .; }
text_hash() { "$XPROBE" area "$WID" 0 0 317 127; }
text_changed_from() { [ "$(text_hash)" != "$1" ]; }

# Right-clicks the text at $1 $2 (window pixels) and waits for the menu; MENU is its window, and ROW_X,
# ROW_Y[i] the screen point in the middle of item i (0 Copy, 1 Select All, 2 Find…, 3 the separator,
# 4 Follow newest line, 5 About Kelvane). The menu is five rows and two separators inside a frame of 1 and
# an inset of 2.
open_menu() {
    xdotool mousemove --window "$WID" "$1" "$2" click 3
    wait_for 10 menu || fail "a right click did not open the menu"
    locate_menu
}
locate_menu() {
    local info left top width height row
    MENU=$(menu)
    info=$(xwininfo -id "$MENU")
    left=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    top=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    width=$(sed -n 's/^ *Width: *//p' <<<"$info")
    height=$(sed -n 's/^ *Height: *//p' <<<"$info")
    row=$(((height - 6 - 2 * 7) / 5))
    ROW_X=$((left + width / 2))
    ROW_Y=($((top + 3 + row / 2)) $((top + 3 + row + row / 2)) $((top + 3 + 2 * row + row / 2)) \
        $((top + 3 + 3 * row + 3)) $((top + 3 + 3 * row + 7 + row / 2)) $((top + 3 + 4 * row + 14 + row / 2)))
    FOLLOW_ROW=($((3 + 3 * row + 7)) "$row")
}
click_item() { xdotool mousemove "$ROW_X" "${ROW_Y[$1]}" sleep 0.05 click 1; }
# Whether the follow item shows its tick: dark pixels in the column left of its label.
follow_marked() { "$XPROBE" box "$MENU" dark 1 "${FOLLOW_ROW[0]}" 14 "${FOLLOW_ROW[1]}" >/dev/null; }

focus_window
key End

# Nothing selected (a click takes away what copying the log selected): Copy is shown but cannot be chosen,
# and the follow item is ticked.
xdotool mousemove --window "$WID" 30 20 click 1
open_menu 100 60
follow_marked || fail "the follow item is not ticked while the log follows"
click_item 0
sleep 0.3 # nothing to wait for: the menu must still be there
menu >/dev/null || fail "clicking the disabled Copy closed the menu"
key Escape
wait_for 10 no_menu || fail "Escape did not close the menu"

# A line selected, then Copy by a click.
xdotool mousemove --window "$WID" 30 20 click --repeat 3 --delay 30 1
wait_for 10 something_selected || fail "the triple click selected nothing"
line=$(selection primary)
open_menu 100 60
click_item 0
wait_for 10 no_menu || fail "choosing Copy did not close the menu"
wait_for 10 selection_is clipboard "$line" || fail "Copy put '$(selection clipboard)' on the clipboard, not '$line'"

# Select All by press, drag and release.
xdotool mousemove --window "$WID" 100 60 mousedown 3
wait_for 10 menu || fail "a right press did not open the menu"
locate_menu
xdotool mousemove "$ROW_X" "${ROW_Y[1]}" sleep 0.1 mouseup 3
wait_for 10 no_menu || fail "releasing over Select All did not close the menu"
wait_for 10 lines_selected 39 || fail "Select All selected '$(selection primary)'"

# A click outside closes it and does nothing else.
before=$(selection primary)
open_menu 100 60
xdotool mousemove --window "$WID" 20 100 click 1
wait_for 10 no_menu || fail "a click outside did not close the menu"
[ "$(selection primary)" = "$before" ] || fail "the click that closed the menu also reached the log"

# Follow newest line: unticking it holds the log, ticking it follows again.
open_menu 100 60
click_item 4
wait_for 10 no_menu || fail "choosing Follow newest line did not close the menu"
# The text above the sign that then says a line arrived below (the rows from 100 on).
held_hash() { "$XPROBE" area "$WID" 0 0 317 100; }
held=$(held_hash)
send_bytes "while held"
wait_for_lines 41 || fail "the line sent while held did not arrive"
[ "$(held_hash)" = "$held" ] || fail "the log moved for a new line after Follow newest line was unticked"
open_menu 100 60
follow_marked && fail "the follow item is still ticked while the log holds"
click_item 4
held_moved() { [ "$(held_hash)" != "$held" ]; }
wait_for 10 held_moved || fail "ticking Follow newest line did not follow"

# By keyboard: Shift+F10 opens it, Down goes to the first item that can be chosen, Return chooses.
xdotool mousemove --window "$WID" 30 20 click 1 # the selection goes: Copy cannot be chosen
focus_window
key shift+F10
wait_for 10 menu || fail "Shift+F10 did not open the menu"
key Down Return
wait_for 10 no_menu || fail "Return did not close the menu"
wait_for 10 lines_selected 40 || fail "Down, Return did not select all"
key Menu
wait_for 10 menu || fail "the menu key did not open the menu"
key Up Up Up Return
wait_for 10 find_panel || fail "Up, Up, Up, Return did not open the Find window"

key Escape # the Find window goes, where it has the keyboard

# From the keyboard it opens below the selection while that is in view, else at the pointer over the text.
absolute() { # window: its upper-left corner on the screen, "x y"
    local info
    info=$(xwininfo -id "$1")
    echo "$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info") $(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")"
}
menu_near() { # x y (window pixels): the menu's corner lies within the next 24 pixels right of and below it
    local wx wy mx my
    read -r wx wy < <(absolute "$WID")
    read -r mx my < <(absolute "$(menu)")
    ((mx - wx - $1 >= -24 && mx - wx - $1 <= 24 && my - wy - $2 >= 0 && my - wy - $2 <= 24)) \
        || { echo "menu at $((mx - wx)) $((my - wy))" >&2; return 1; }
}
key End
xdotool mousemove --window "$WID" 60 46 click --repeat 2 --delay 30 1
wait_for 10 something_selected || fail "the double click selected nothing"
xdotool mousemove --window "$WID" 250 110
focus_window
key shift+F10
wait_for 10 menu || fail "Shift+F10 did not open the menu over a selection"
menu_near 60 46 || fail "Shift+F10 did not open the menu below the selection"
key Escape
wait_for 10 no_menu || fail "Escape did not close the menu"
xdotool mousemove --window "$WID" 30 20 click 1 mousemove --window "$WID" 200 90
focus_window
key shift+F10
wait_for 10 menu || fail "Shift+F10 did not open the menu with nothing selected"
menu_near 200 90 || fail "Shift+F10 did not open the menu at the pointer"
key Escape
wait_for 10 no_menu || fail "Escape did not close the menu"

# About Kelvane, the last item, by a click; Escape closes what it opens (tests/e2e/about.sh has the rest).
about() { xdotool search --onlyvisible --name '^About Kelvane$' 2>/dev/null | grep -q .; }
no_about() { ! about; }
open_menu 100 60
click_item 5
wait_for 10 about || fail "choosing About Kelvane did not open its window"
key Escape
wait_for 10 no_about || fail "Escape did not close the About window"

kill -0 "$KELVANE_PID" || fail "the program ended"
if grep -qiE 'cannot|sanitizer' "$WORK/kelvane.err"; then fail "it said: $(cat "$WORK/kelvane.err")"; fi
echo "menu${3:+ ($3)}: ok"
