#!/usr/bin/env bash
# Ctrl+plus, Ctrl+minus and Ctrl+0 as a person types them, and Ctrl with the wheel: the text grows and shrinks, and the log keeps its
# place, the line at the top while reading back, the newest line at the bottom while following. What line
# stands where is read back as a person would: a triple click there selects it.
source "$(dirname "$0")/lib.bash"

start_display
start_kelvane

for i in $(seq 1 300); do send_bytes "line $i"; done
wait_for_lines 300 || fail "the lines did not all arrive"

SELECTION_COLOUR=adc8f0
key() { timeout 5 xdotool key --clearmodifiers "$@"; }
primary() { timeout 5 xclip -o -selection primary 2>/dev/null; }
primary_is() { [ "$(primary)" = "$1" ]; }
# Triple-clicks the row at window height $1 and prints the line it selects. A click further along the row
# first selects nothing, so that selecting the same line again is seen too.
line_at() {
    xdotool mousemove --window "$WID" 200 "$1" click 1
    wait_for 5 primary_is '' || fail "a click left '$(primary)' selected"
    xdotool mousemove --window "$WID" 40 "$1" click --repeat 3 --delay 30 1
    wait_for 5 eval '! primary_is ""' || fail "a triple click selected nothing"
    primary
}
line_at_is() { [ "$(line_at "$1")" = "$2" ]; } # row, text

# The height in pixels of one selected line.
line_height() {
    local box
    box=$("$XPROBE" box "$WID" "$SELECTION_COLOUR") || fail "no selection to be seen"
    echo "${box##* }"
}
# Waits until one line is selected and its height has changed from $1; prints the new height.
height_after() {
    local height
    for _ in $(seq 1 100); do
        height=$(line_height)
        [ "$height" != "$1" ] && { echo "$height"; return; }
        sleep 0.05
    done
    fail "the text did not change size from $1 pixels"
}

focus_window
# Reading back: the line at the top stays at the top, each size in turn.
key Home
for _ in 1 2 3 4 5; do key Next; done
top=$(line_at 3)
[[ $top == line* ]] || fail "the top row held '$top'"
size=$(line_height)
for keys in ctrl+plus ctrl+plus ctrl+minus ctrl+0 ctrl+KP_Add ctrl+KP_Subtract ctrl+equal; do
    key "$keys"
    size=$(height_after "$size") || exit 1
    [ "$(line_at 3)" = "$top" ] || fail "after $keys the top row holds '$(primary)', not '$top'"
done
key ctrl+0
size=$(height_after "$size") || exit 1
key ctrl+plus
bigger=$(height_after "$size") || exit 1
[ "$bigger" -gt "$size" ] || fail "Ctrl+plus made a line $bigger pixels high from $size"
key ctrl+minus ctrl+minus
smaller=$(height_after "$bigger") || exit 1
[ "$smaller" -lt "$size" ] || fail "Ctrl+minus made a line $smaller pixels high from $size"

# Ctrl and the wheel do as Ctrl+plus and Ctrl+minus, a size a notch.
xdotool mousemove --window "$WID" 100 60 keydown ctrl click 4 keyup ctrl
wheeled=$(height_after "$smaller") || exit 1
[ "$wheeled" -gt "$smaller" ] || fail "Ctrl and the wheel up made a line $wheeled pixels high from $smaller"
xdotool mousemove --window "$WID" 100 60 keydown ctrl click 5 keyup ctrl
unwheeled=$(height_after "$wheeled") || exit 1
[ "$unwheeled" -eq "$smaller" ] || fail "Ctrl and the wheel down made a line $unwheeled pixels high, not $smaller"

# Following: zoomed, the newest line stays at the bottom and the next one comes in below it.
key End ctrl+plus ctrl+plus
send_bytes "the newest line"
bottom=$(($(xwininfo -id "$WID" | sed -n 's/^ *Height: *//p') - 14 - 4))
wait_for 10 line_at_is "$bottom" "the newest line" \
    || fail "following, the bottom row holds '$(primary)', not the newest line"

echo "zoom: ok"
