#!/usr/bin/env bash
# Reading back while lines arrive, judged by what a person sees: the pixels of the text area, and where the
# vertical bar's thumb stands (at the bottom of its trough while the end is in view).
#   reading.sh KELVANE BUILD [openbox]   (openbox: under that window manager)
source "$(dirname "$0")/lib.bash"

# The window's parts, in its own pixels: the text, the vertical bar's trough (a column through its middle)
# and the horizontal bar.
TEXT=(0 0 317 127)
TROUGH=(323 14 99)
HBAR=(0 127 317 14)
TROUGH_COLOUR=d8d8d8

text_hash() { "$XPROBE" area "$WID" "${TEXT[@]}"; }
# The text above the sign that says how many lines arrived below a held log (the rows from 100 on), and the
# sign itself: its panel grey in the text's last rows.
held_hash() { "$XPROBE" area "$WID" 0 0 317 100; }
sign_shown() { "$XPROBE" run "$WID" e8e8e8 30 0 100 317 27 >/dev/null; }
hbar_hash() { "$XPROBE" area "$WID" "${HBAR[@]}"; }
text_changed_from() { [ "$(text_hash)" != "$1" ]; }
hbar_changed_from() { [ "$(hbar_hash)" != "$1" ]; }

# The thumb's first and last row in the trough, counted from 1.
thumb() {
    "$XPROBE" column "$WID" "${TROUGH[@]}" | tr ' ' '\n' | grep -n -v "^$TROUGH_COLOUR\$" | sed -n '1p;$p' \
        | cut -d: -f1 | paste -sd' '
}
at_end() { [ "$(thumb | cut -d' ' -f2)" = "${TROUGH[2]}" ]; }
at_top() { [ "$(thumb | cut -d' ' -f1)" = 1 ]; }

selection() { timeout 5 xclip -o -selection "$1" 2>/dev/null; }
primary_is() { [ "$(selection primary)" = "$1" ]; }
selection_is() { [ "$(selection "$1")" = "$2" ]; }
something_selected() { [ -n "$(selection primary)" ]; }
word_selected() { [ -n "$(selection primary)" ] && [ "$(selection primary | wc -l)" -eq 0 ]; } # within a line
first_line_selected_is() { [ "$(selection primary | head -n1)" = "$1" ]; }
primary_starts_with() { [[ "$(selection primary)" == "$1"* ]]; }
primary_shorter_than() { [ "$(selection primary | wc -c)" -lt "$1" ]; } # bytes

pointer() { xdotool mousemove --window "$WID" "$1" "$2"; }
wheel() { # up|down [notches]
    pointer 150 60
    xdotool click --repeat "${2:-1}" --delay 20 "$([ "$1" = up ] && echo 4 || echo 5)"
}
key() { timeout 5 xdotool key --delay 20 "$@"; }

# Datagrams in one stream reach the window in order. To know when all sent so far have been taken without
# touching the text area, a line longer than any before follows them: the horizontal bar's thumb shrinks
# once it is in. These lengths each give the thumb a size of its own in the window's 331 pixels.
MARKERS=(100 120 144 173 207 249 299 358 430 516 619 743 892 1070)
MARK=0
LINE=0

# Sends $1 lines, then a marker, and returns once the bar shows the marker.
send_lines() {
    local count=$1 i before
    before=$(hbar_hash)
    for ((i = 0; i < count; i++)); do
        LINE=$((LINE + 1))
        send_bytes "line $LINE"
    done
    [ $MARK -lt ${#MARKERS[@]} ] || fail "the script ran out of marker lengths"
    send_bytes "$(head -c "${MARKERS[MARK]}" /dev/zero | tr '\0' M)"
    MARK=$((MARK + 1))
    wait_for 20 hbar_changed_from "$before" || fail "the lines sent never showed in the horizontal bar"
}

# Sends one line to a following log: it must come into view at the bottom.
expect_follows() {
    local why=$1 before
    before=$(text_hash)
    LINE=$((LINE + 1))
    send_bytes "line $LINE"
    wait_for 10 text_changed_from "$before" || fail "$why: a new line did not scroll into view"
    wait_for 10 at_end || fail "$why: the thumb is not at the bottom ($(thumb))"
}

# Sends lines to a held log: once they are all in, the text area is as it was, to the pixel, but for the sign
# over its last rows that says so.
expect_holds() {
    local why=$1 before
    before=$(held_hash)
    send_lines "${2:-1}"
    [ "$(held_hash)" = "$before" ] || fail "$why: the text moved while held"
}

start_display
[ "${3:-}" = openbox ] && start_window_manager
start_kelvane
focus_window

send_lines 300
wait_for 10 at_end || fail "the log does not show its end at the start ($(thumb))"
expect_follows "at the end"

# Each case: what the person does, how to wait until the window shows it, then whether lines hold or follow.
start=$(text_hash)
wheel up
wait_for 10 text_changed_from "$start" || fail "the wheel did not scroll"
expect_holds "wheel up, then a line"
wait_for 10 sign_shown || fail "held, with lines arrived below, no sign says so"

wheel down 5
wait_for 10 at_end || fail "the wheel did not reach the end ($(thumb))"
expect_follows "the wheel back to the bottom"

pointer 150 60
xdotool click 1
expect_follows "a click in the text"

start=$(text_hash)
xdotool click 1
wheel up
wait_for 10 text_changed_from "$start" || fail "the wheel did not scroll after a click"
expect_holds "a click, the wheel away, a line"

key End
wait_for 10 at_end || fail "End did not reach the end ($(thumb))"
wait_for 10 eval '! sign_shown' || fail "following again after End, the sign still shows"
expect_follows "End"

start=$(text_hash)
pointer 323 106 # the thumb, at the bottom of the trough
xdotool mousedown 1
pointer 323 70
xdotool mouseup 1
wait_for 10 text_changed_from "$start" || fail "dragging the thumb did not scroll"
at_end && fail "the thumb dragged up is still at the bottom"
expect_holds "the bar dragged up"

for end_key in ctrl+End KP_End End; do
    key Home
    wait_for 10 at_top || fail "Home did not reach the top ($(thumb))"
    key "$end_key"
    wait_for 10 at_end || fail "$end_key did not reach the end ($(thumb))"
    expect_follows "$end_key"
done

# A selection being dragged at the end: the text stays under the pointer while lines arrive, and catches up
# once the button is released; the selection keeps its bytes.
start=$(text_hash)
pointer 20 60
xdotool mousedown 1
pointer 90 60
wait_for 10 text_changed_from "$start" || fail "dragging in the text selected nothing"
dragged=$(selection primary)
[ -n "$dragged" ] || fail "the dragged selection is not offered as PRIMARY"
expect_holds "lines while a selection is dragged at the end" 3
held=$(text_hash)
xdotool mouseup 1
wait_for 10 text_changed_from "$held" || fail "released, the log did not catch up"
wait_for 10 at_end || fail "released, the log is not at its end ($(thumb))"
key ctrl+c
wait_for 10 selection_is clipboard "$dragged" \
    || fail "copied '$(selection clipboard)', not the '$dragged' that was selected"

# Every key of a read-only log moves the view and neither selects nor deselects.
pointer 150 60
xdotool click --repeat 2 --delay 80 1
wait_for 10 something_selected || fail "a double click selected nothing"
word=$(selection primary)
# key, then what the window shows: the text moved, or the thumb at the top or at the bottom.
keys=(
    Up moved Down moved Prior moved Next moved KP_Prior moved KP_Next moved KP_Up moved KP_Down moved
    Home top End end ctrl+Home top ctrl+End end KP_Home top KP_End end
    Right moved Left moved KP_Right moved KP_Left moved
)
for ((i = 0; i < ${#keys[@]}; i += 2)); do
    before=$(text_hash)
    key "${keys[i]}"
    case ${keys[i + 1]} in
    moved) wait_for 10 text_changed_from "$before" || fail "${keys[i]} did not move the view" ;;
    top) wait_for 10 at_top || fail "${keys[i]} did not reach the top ($(thumb))" ;;
    end) wait_for 10 at_end || fail "${keys[i]} did not reach the end ($(thumb))" ;;
    esac
    primary_is "$word" || fail "${keys[i]} changed the selection to '$(selection primary)'"
done

# With Shift the same keys extend the selection from the caret; the shortcuts select all and copy.
key shift+Home
wait_for 10 first_line_selected_is "line 1" \
    || fail "Shift+Home selected '$(selection primary | head -c 80)'"
key shift+End
wait_for 10 primary_starts_with "$word" \
    || fail "Shift+End selected '$(selection primary | head -c 80)'"
whole=$(selection primary | wc -c)
key shift+Up
wait_for 10 primary_shorter_than "$whole" || fail "Shift+Up did not take a line off"
key ctrl+a
wait_for 10 first_line_selected_is "line 1" || fail "Ctrl+A did not select the log"
pointer 150 60
xdotool click --repeat 2 --delay 80 1
wait_for 10 word_selected || fail "a double click did not select a word"
word=$(selection primary)
key ctrl+Insert
wait_for 10 selection_is clipboard "$word" || fail "Ctrl+Insert did not copy '$word'"

# A flood of 100,000 lines a second: held, the text does not change one pixel while the bar shows the log
# growing; following, it keeps showing the end.
flood_while() { # seconds, then a check run over and over while the flood lasts
    local seconds=$1 sender samples=0
    shift
    "$BUILD/flood" --rate 100000 $((100000 * seconds)) flood >"$WORK/flood.out" 2>"$WORK/flood.err" &
    sender=$!
    while kill -0 "$sender" 2>/dev/null; do
        "$@" || { kill "$sender" 2>/dev/null; fail "under the flood, $FLOOD_WHY (thumb $(thumb))"; }
        samples=$((samples + 1))
    done
    wait "$sender" || fail "the flood failed: $(cat "$WORK/flood.err")"
    [ $samples -gt 0 ] || fail "the window was never looked at during the flood"
}
key Prior Prior Prior Prior Prior Prior Prior Prior
wait_for 10 eval '! at_end' || fail "Page Up did not leave the end"
held=$(held_hash)
text_unchanged_from_held() { [ "$(held_hash)" = "$held" ]; }
thumb_before=$(thumb)
FLOOD_WHY="the held text moved"
flood_while 2 text_unchanged_from_held
send_lines 0
[ "$(held_hash)" = "$held" ] || fail "after the flood the held text had moved"
sign_shown || fail "after the flood no sign says that lines arrived below"
[ "$(thumb)" != "$thumb_before" ] || fail "the thumb did not show the log growing ($(thumb))"

key End
wait_for 10 at_end || fail "End did not reach the end after the flood"
first=$(text_hash)
FLOOD_WHY="the followed log left its end"
flood_while 2 at_end
text_changed_from "$first" || fail "following, the flood never showed in the text"

echo "reading${3:+ ($3)}: ok"
