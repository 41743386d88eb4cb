#!/usr/bin/env bash
# At Xft.dpi 192 the log window, its scroll bars, its text and the Find window are a clean double of what they
# are at 96, measured in the pixels a person sees; the smallest size the window manager allows doubles too.
source "$(dirname "$0")/lib.bash"

start_display

SELECTION_COLOUR=adc8f0
LINE=MMMMMMMMMMMMMMMMMMMM

# Pixels that are not white at the end of a row or a column of them, as the program's output gives them.
trailing_colour() {
    tr ' ' '\n' | tac | awk '$0 == "ffffff" { exit } { n++ } END { print n + 0 }'
}
field() { # word, text: the value after "word:" in xwininfo's output
    sed -n "s/^ *$1: *//p" <<<"$2"
}

# Runs the program at $1 dpi and prints what it measured, one "name value" a line.
measure() {
    local dpi=$1 geometry width height hints box_width box_height ink find_geometry
    xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi: $dpi"
    start_kelvane
    for _ in 1 2 3 4; do send_bytes "$LINE"; done
    # Copying selects the whole log, which then shows in the selection's colour.
    wait_for_lines 4 || fail "$dpi dpi: the lines did not arrive"
    geometry=$(xwininfo -id "$WID")
    width=$(field Width "$geometry")
    height=$(field Height "$geometry")
    echo "window-width $width"
    echo "window-height $height"
    hints=$(xprop -id "$WID" WM_NORMAL_HINTS)
    echo "minimum-width $(sed -n 's/.*minimum size: \([0-9]*\) by.*/\1/p' <<<"$hints")"
    # Four lines of 20 characters and their line ends, selected.
    read -r _ _ box_width box_height < <("$XPROBE" box "$WID" "$SELECTION_COLOUR") \
        || fail "$dpi dpi: no selection to be seen"
    echo "text-width $box_width"
    echo "text-height $box_height"
    # The letters of the first line, drawn at the display's resolution rather than enlarged.
    read -r _ _ _ ink < <("$XPROBE" box "$WID" dark 0 0 "$box_width" $((box_height / 4))) \
        || fail "$dpi dpi: no letters to be seen"
    echo "ink-height $ink"
    # Below the text, a row across the vertical bar and a column down the horizontal one.
    echo "vertical-bar $("$XPROBE" row "$WID" 0 $((height * 3 / 4)) "$width" | trailing_colour)"
    echo "horizontal-bar $("$XPROBE" column "$WID" $((width / 4)) 0 "$height" | trailing_colour)"

    timeout 5 xdotool key --clearmodifiers ctrl+f
    wait_for 10 find_panel || fail "$dpi dpi: Ctrl+F did not open the Find window"
    find_geometry=$(xwininfo -id "$(find_panel)")
    echo "find-width $(field Width "$find_geometry")"
    echo "find-height $(field Height "$find_geometry")"

    "$XPROBE" close "$WID"
    wait_for_exit 10 || fail "$dpi dpi: the program did not end when its window was closed"
}

measure 96 >"$WORK/96"
measure 192 >"$WORK/192"
paste "$WORK/96" "$WORK/192" | sed 's/^/  /'

while read -r name low _ high; do
    case $name in
        ink-height)
            # Hinting rounds each size its own way: about twice, not exactly.
            ((high * 10 >= low * 18 && high * 10 <= low * 22)) \
                || fail "$name: $low at 96 dpi, $high at 192, not about twice"
            ;;
        *)
            [ "$high" -eq $((low * 2)) ] || fail "$name: $low at 96 dpi, $high at 192, not twice"
            ;;
    esac
done < <(paste -d' ' "$WORK/96" "$WORK/192")

# The figures of the log window at 96 dpi are its own: 331 by 141 pixels, bars 14 thick.
for figure in 'window-width 331' 'window-height 141' 'vertical-bar 14' 'horizontal-bar 14'; do
    grep -qx "$figure" "$WORK/96" || fail "at 96 dpi the window is not 331 by 141 with bars 14 thick"
done

echo "hidpi: ok"
