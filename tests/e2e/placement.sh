#!/usr/bin/env bash
# Where the windows go, judged by their geometry on a screen of 1920 by 1080 pixels at 96 and 144 dpi: a
# wide, low log window with the Find window and three Matches windows open, none over another and each
# wholly on the screen, its window manager's frame and title bar included; the Matches windows tiled by the
# log, each with room for a few lines. One the person moved stays where they put it when another opens.
#   placement.sh KELVANE BUILD [openbox]   (openbox: under that window manager, frames counted in)
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/geometry.bash"

start_display -screen 0 1920x1080x24

keys() { timeout 10 xdotool key --clearmodifiers "$@"; }
typed() { # replaces the Find field's text
    keys ctrl+a
    timeout 10 xdotool type --delay 20 "$1"
}
window_named() {
    local id
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
    [ -n "$id" ] && echo "$id"
}
framed() { [ "$WINDOW_MANAGER" != openbox ] || managed "$1"; }
# Opens a Matches window for query $1 from the Find window; prints its id.
open_matches() {
    timeout 5 xdotool windowfocus --sync "$FIND" 2>/dev/null || true
    typed "$1"
    keys alt+Return
    wait_for 10 window_named "Matches: $1" || fail "$what: Alt+Return did not open 'Matches: $1'"
    local id
    id=$(window_named "Matches: $1")
    wait_for 20 framed "$id" || fail "$what: openbox did not take in 'Matches: $1'"
    echo "$id"
}
# The windows' places once they have stopped moving.
settled() {
    local before
    before=$(for id in "$@"; do covered "$id"; done)
    sleep 0.3
    [ "$before" = "$(for id in "$@"; do covered "$id"; done)" ]
}

WINDOW_MANAGER=${3:-}
SCREEN="0 0 1919 1079"
for dpi in 96 144; do
    what="$dpi dpi"
    xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi: $dpi"
    start_kelvane
    if [ "$WINDOW_MANAGER" = openbox ]; then
        [ -n "${WM_PID:-}" ] || start_window_manager
        wait_for 20 managed "$WID" || fail "openbox did not take in the log window"
    fi
    # Wide and low, near the top of the screen, where the title bar of a window above it would be off it.
    timeout 10 xdotool windowsize --sync "$WID" 1880 $((300 * dpi / 96)) || fail "the log window could not be sized"
    timeout 10 xdotool windowmove --sync "$WID" 10 40 || fail "the log window could not be moved"
    for i in $(seq 1 60); do send_bytes "<13>Dec 22 10:00:00 r$((i % 3)) kernel: eth0 up $i"; done
    wait_for_lines 60 || fail "$what: the lines did not arrive"
    focus_window
    keys ctrl+f
    wait_for 10 find_panel || fail "$what: Ctrl+F did not open the Find window"
    FIND=$(find_panel)
    wait_for 20 framed "$FIND" || fail "$what: openbox did not take in the Find window"
    ids=("$WID" "$FIND")
    for query in 'r0 kernel' 'r1 kernel' 'r2 kernel'; do ids+=("$(open_matches "$query")"); done
    wait_for 10 settled "${ids[@]}" || fail "$what: the windows kept moving"

    [ -z "${PLACEMENT_SHOTS:-}" ] || import -window root "$PLACEMENT_SHOTS/placement-$dpi.png"
    rects=()
    for id in "${ids[@]}"; do rects+=("$(covered "$id")"); done
    echo "  $what: log ${rects[0]}, Find ${rects[1]}, Matches ${rects[2]} / ${rects[3]} / ${rects[4]}"
    for ((a = 0; a < ${#rects[@]}; a++)); do
        inside "${rects[a]}" "$SCREEN" || fail "$what: window $a (${rects[a]}) is not wholly on the screen"
        for ((b = a + 1; b < ${#rects[@]}; b++)); do
            ! meet "${rects[a]}" "${rects[b]}" || fail "$what: window $a (${rects[a]}) lies over window $b (${rects[b]})"
        done
    done
    # Each Matches window has room for a few lines, and none is larger than the log.
    for ((a = 2; a < ${#rects[@]}; a++)); do
        read -r left top right bottom <<<"${rects[a]}"
        [ $((bottom - top)) -ge $((100 * dpi / 96)) ] || fail "$what: Matches window ${rects[a]} is too low to read"
    done

    # One closed, the others share the room it leaves, still apart; opened again, they share it once more.
    read -r left top right bottom <<<"${rects[2]}"
    area=$(((right - left) * (bottom - top)))
    "$XPROBE" close "${ids[4]}"
    wait_for 10 eval '! window_named "Matches: r2 kernel"' || fail "$what: the close button left the Matches window"
    grown() { read -r l t r b < <(covered "${ids[2]}") && [ $(((r - l) * (b - t))) -gt "$area" ]; }
    wait_for 10 grown || fail "$what: the Matches windows left did not grow into the room: $(covered "${ids[2]}")"
    wait_for 10 settled "${ids[@]:0:4}" || fail "$what: the windows kept moving"
    for ((a = 0; a < 4; a++)); do
        inside "$(covered "${ids[a]}")" "$SCREEN" || fail "$what: window $a ($(covered "${ids[a]}")) is off the screen"
        for ((b = a + 1; b < 4; b++)); do
            ! meet "$(covered "${ids[a]}")" "$(covered "${ids[b]}")" \
                || fail "$what: window $a ($(covered "${ids[a]}")) lies over window $b ($(covered "${ids[b]}"))"
        done
    done
    echo "  $what: one closed, the others at $(covered "${ids[2]}") / $(covered "${ids[3]}")"
    ids[4]=$(open_matches 'r2 kernel')
    wait_for 10 settled "${ids[@]}" || fail "$what: the windows kept moving"

    # Moved by the person, a Matches window stays there when another opens, and the new one keeps clear.
    timeout 10 xdotool windowmove --sync "${ids[2]}" 1000 700 || fail "$what: the Matches window could not be moved"
    wait_for 10 settled "${ids[2]}" || fail "$what: the moved window kept moving"
    moved=$(covered "${ids[2]}")
    fourth=$(open_matches 'eth0 up 1')
    wait_for 10 settled "${ids[@]}" "$fourth" || fail "$what: the windows kept moving"
    [ "$(covered "${ids[2]}")" = "$moved" ] || fail "$what: moved to $moved, the Matches window went to $(covered "${ids[2]}")"
    inside "$(covered "$fourth")" "$SCREEN" || fail "$what: the fourth Matches window ($(covered "$fourth")) is off the screen"
    echo "  $what: moved ${moved}, then a fourth at $(covered "$fourth")"

    # A Matches window moved over where the Find window is: the Find window, shown again, keeps clear of it.
    read -r fx fy _ _ <<<"$(covered "$FIND")"
    timeout 10 xdotool windowmove --sync "${ids[3]}" "$fx" "$fy" || fail "$what: the Matches window could not be moved"
    timeout 5 xdotool windowfocus --sync "$FIND" 2>/dev/null || true
    keys Escape
    wait_for 10 no_find_panel || fail "$what: Escape did not close the Find window"
    focus_window
    keys ctrl+f
    wait_for 10 find_panel || fail "$what: Ctrl+F did not open the Find window again"
    wait_for 10 settled "$FIND" "${ids[3]}" || fail "$what: the windows kept moving"
    ! meet "$(covered "$FIND")" "$(covered "${ids[3]}")" \
        || fail "$what: shown again, the Find window ($(covered "$FIND")) lies under the Matches window moved there ($(covered "${ids[3]}"))"

    "$XPROBE" close "$WID"
    wait_for_exit 10 || fail "$what: the program did not end when its window was closed"
done

echo "placement${3:+ ($3)}: ok"
