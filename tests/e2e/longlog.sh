#!/usr/bin/env bash
# A long log at 144 dpi, where a line is 22.5 pixels and the view's offset is tens of millions of units, more
# than a float counts one by one: following, the newest line is at the bottom row, and everything selected
# shows selected down to the text's last pixel row, line after line as they arrive (the rounding a float
# would make differs from one length to the next). Judged by the pixels of a column through the first
# character of every line.
source "$(dirname "$0")/lib.bash"

# Millions of lines take the sanitizers' builds minutes; the view's arithmetic is tested under them without
# a display, and the drawing here.
if grep -qE '^KELVANE_SANITIZE:STRING=.+' "$BUILD/CMakeCache.txt"; then
    echo "longlog: skipped under the sanitizers"
    exit 77
fi

LINES=${LONGLOG_LINES:-6000000}
NEWEST=12

start_display
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi: 144"
start_kelvane

# 288 units high, the text 273 in a BRect's measure: 273 + the offset rounds down where a float counts in 8s
# or 16s, and a view clipped to its float bounds would lose its last rows.
timeout 5 xdotool windowsize --sync "$WID" 600 432 2>/dev/null || xdotool windowsize "$WID" 600 432
window_height_is() { [ "$(xwininfo -id "$WID" | sed -n 's/^ *Height: *//p')" = "$1" ]; }
wait_for 10 window_height_is 432 || fail "the window was not resized"
"$BUILD/flood" --rate 700000 "$LINES" x >/dev/null
height=432
# The text ends where the horizontal bar, 14 units thick (21 pixels), begins; its last line's middle.
text_rows=$((height - 21))
bottom_row=$((text_rows - 10))

primary() { timeout 5 xclip -o -selection primary 2>/dev/null; }
# The line at the bottom row, read back as a person would: a triple click there.
at_bottom() {
    xdotool mousemove --window "$WID" 30 "$bottom_row" click --repeat 3 --delay 30 1
    [ "$(primary)" = "$1" ]
}
# Every row of the text, to its last, shows the selection or a glyph on it: none the white of a row left
# unpainted.
all_selected() {
    local column
    column=$("$XPROBE" column "$WID" 2 0 "$text_rows") || return 1
    [ "$(tr ' ' '\n' <<<"$column" | grep -cx ffffff)" -eq 0 ]
}

focus_window
for i in $(seq 1 "$NEWEST"); do
    send_bytes "newest $i"
    wait_for 60 at_bottom "newest $i" || fail "the bottom row holds '$(primary)', not 'newest $i'"
    timeout 5 xdotool key --clearmodifiers ctrl+a
    wait_for 20 all_selected || fail "after 'newest $i' rows of the text are not painted: \
$("$XPROBE" column "$WID" 2 0 "$text_rows")"
done

"$XPROBE" close "$WID"
wait_for_exit 20 || fail "the program did not end when its window was closed"
[ "$EXIT_STATUS" -eq 1 ] || fail "it ended with status $EXIT_STATUS"
echo "longlog: ok"
