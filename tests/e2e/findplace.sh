#!/usr/bin/env bash
# Where the Find window opens, judged by the windows' geometry on a screen of 1280 by 1024 pixels at 96 and
# 192 dpi: beside the log window where the screen has room for it, otherwise over the log's text, and never
# over the log's scroll bars or its last lines. A place the person moved it to is kept.
#   findplace.sh KELVANE BUILD [openbox]   (openbox: under that window manager, frames counted in)
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/geometry.bash"

start_display -screen 0 1280x1024x24

keys() { timeout 10 xdotool key --clearmodifiers "$@"; }

# Starts the program at $1 dpi with its log window's content at $2 $3, $4 by $5 pixels, and opens the Find
# window; FIND is it.
open_find() {
    local dpi=$1 x=$2 y=$3 width=$4 height=$5 i
    xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi: $dpi"
    start_kelvane
    if [ "$WINDOW_MANAGER" = openbox ]; then
        [ -n "${WM_PID:-}" ] || start_window_manager
        wait_for 20 managed "$WID" || fail "openbox did not take in the log window"
    fi
    timeout 10 xdotool windowsize --sync "$WID" "$width" "$height" || fail "the log window could not be sized"
    timeout 10 xdotool windowmove --sync "$WID" "$x" "$y" || fail "the log window could not be moved"
    for i in $(seq 1 40); do send_bytes "<13>Dec 22 10:00:00 r1 kernel: eth0 up $i"; done
    wait_for_lines 40 || fail "the lines did not arrive"
    keys ctrl+f
    wait_for 10 find_panel || fail "$dpi dpi: Ctrl+F did not open the Find window"
    FIND=$(find_panel)
    [ "$WINDOW_MANAGER" != openbox ] || wait_for 20 managed "$FIND" || fail "openbox did not take in the Find window"
}

close_program() {
    "$XPROBE" close "$WID"
    wait_for_exit 10 || fail "the program did not end when its window was closed"
}

# dpi, the log window's content left, top, width and height in pixels, and where the Find window should
# open: beside the log window, or over its text.
CASES=(
    96 10 175 331 141 beside
    96 0 50 1000 900 text
    192 20 350 662 282 beside
    192 0 200 900 600 text
)
WINDOW_MANAGER=${3:-}

for ((i = 0; i < ${#CASES[@]}; i += 6)); do
    read -r dpi x y width height want <<<"${CASES[*]:i:6}"
    what="$dpi dpi, log window $width by $height at $x,$y"
    open_find "$dpi" "$x" "$y" "$width" "$height"
    find=$(covered "$FIND")
    log=$(covered "$WID")
    read -r left top right bottom < <(xwininfo -id "$WID" | awk '
        /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, x + w - 1, y + h - 1 }')
    # The scroll bars are 14 units thick; the last two lines of the text above the horizontal one are taller
    # than 24 units.
    bar=$((14 * dpi / 96))
    lines=$((24 * dpi / 96))
    declare -A parts=(
        [bars]="$((right - bar + 1)) $top $right $bottom"
        [hbar]="$left $((bottom - bar + 1)) $right $bottom"
        [newest]="$left $((bottom - bar - lines + 1)) $right $((bottom - bar))"
    )
    text="$left $top $((right - bar)) $((bottom - bar - lines))"
    echo "  $what: Find window at $find, log window at $log"
    if [ "$want" = beside ]; then
        ! meet "$find" "$log" || fail "$what: the Find window ($find) is not beside the log window ($log)"
    else
        inside "$find" "$text" || fail "$what: the Find window ($find) is not over the log's text ($text)"
    fi
    for part in bars hbar newest; do
        ! meet "$find" "${parts[$part]}" || fail "$what: the Find window ($find) covers the log's $part (${parts[$part]})"
    done

    # Moved by the person, it opens there again.
    if [ "$i" -eq 0 ]; then
        timeout 10 xdotool windowmove --sync "$FIND" 700 600 || fail "the Find window could not be moved"
        moved=$(covered "$FIND")
        keys Escape
        wait_for 10 no_find_panel || fail "Escape did not close the Find window"
        focus_window
        keys ctrl+f
        wait_for 10 find_panel || fail "Ctrl+F did not open the Find window again"
        [ "$(covered "$FIND")" = "$moved" ] \
            || fail "moved to $moved, the Find window opened again at $(covered "$FIND")"
    fi
    close_program
done

echo "findplace${3:+ ($3)}: ok"
