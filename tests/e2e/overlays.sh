#!/usr/bin/env bash
# What the log says about itself inside its text area, judged by the pixels a person sees at 96 and 144 dpi:
# while it is empty a quiet hint says what it listens on, gone with the first line; while it holds and lines
# arrive below, a sign at the bottom of the text says so, the text above it not moving a pixel, and a click
# on it follows again; a Matches window shows the same sign for its own lines. Neither is ever in a copy.
#   overlays.sh KELVANE BUILD [openbox]   (openbox: under that window manager)
source "$(dirname "$0")/lib.bash"

start_display

HINT=969696 # the kit's quiet grey
PANEL=e8e8e8 # the sign's face
keys() { timeout 10 xdotool key --clearmodifiers "$@"; }
field() { # word, text: the value after "word:" in xwininfo's output
    sed -n "s/^ *$1: *//p" <<<"$2"
}
size_of() { # window: "width height"
    local info
    info=$(xwininfo -id "$1")
    echo "$(field Width "$info") $(field Height "$info")"
}
# Whether colour $2 shows in window $1 within X Y W H; the sign's face, in a run of at least 30 pixels.
shows() {
    if [ "$2" = "$PANEL" ]; then
        "$XPROBE" run "$1" "$2" 30 "${@:3}" >/dev/null
    else
        "$XPROBE" box "$1" "$2" "${@:3}" >/dev/null
    fi
}
window_named() {
    local id
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
    [ -n "$id" ] && echo "$id"
}
focus() {
    if [ -n "${WM_PID:-}" ]; then
        timeout 5 xdotool windowactivate --sync "$1" 2>/dev/null || true
    else
        timeout 5 xdotool windowfocus --sync "$1" 2>/dev/null || true
    fi
}
wheel_up_over() { # window, x, y
    timeout 5 xdotool mousemove --window "$1" "$2" "$3" click 4 click 4 click 4
}

for dpi in 96 144; do
    what="$dpi dpi"
    scale=$((dpi * 4 / 96)) # quarters
    bar=$((14 * scale / 4))
    xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi: $dpi"
    start_kelvane
    if [ "${3:-}" = openbox ] && [ -z "${WM_PID:-}" ]; then start_window_manager; fi
    [ "${3:-}" != openbox ] || wait_for 20 managed "$WID" || fail "openbox did not take in the window"
    read -r width height < <(size_of "$WID")
    text_w=$((width - bar))
    text_h=$((height - bar))
    # The sign stands in the text's last rows: the band below holds it, the rows above must not change.
    band=$((text_h - 30 * scale / 4))
    middle="0 $((text_h / 3)) $text_w $((text_h / 3))"

    # Empty: the hint in the middle, never in a copy; gone with the first line.
    # shellcheck disable=SC2086 # the rectangle's four words
    wait_for 10 shows "$WID" "$HINT" $middle || fail "$what: the empty log shows no hint"
    copied=$(copy_log 2>/dev/null || true)
    [ -z "$copied" ] || fail "$what: the empty log copied as '$copied'"
    send_bytes "<13>Dec 22 10:00:00 r1 kernel: the first line"
    # shellcheck disable=SC2086
    wait_for 10 eval "! shows $WID $HINT $middle" || fail "$what: the hint stayed after the first line"
    wait_for_lines 1 || fail "$what: the first line did not arrive"
    [ "$(cat "$WORK/log")" = "<13>Dec 22 10:00:00 r1 kernel: the first line" ] \
        || fail "$what: the log copied as '$(cat "$WORK/log")'"

    # Held, lines arriving below: the sign, the text above it still.
    for i in $(seq 2 60); do send_bytes "<13>Dec 22 10:00:00 r1 kernel: eth0 up $i"; done
    wait_for_lines 60 || fail "$what: the lines did not arrive"
    timeout 5 xdotool mousemove --window "$WID" 40 40 click 1 # takes the selection away
    deselected() { ! "$XPROBE" box "$WID" adc8f0 0 0 "$text_w" "$text_h" >/dev/null; }
    wait_for 10 deselected || fail "$what: the click left the log selected"
    at_end=$("$XPROBE" area "$WID" 0 0 "$text_w" "$text_h")
    wheel_up_over "$WID" 40 40
    moved() { [ "$("$XPROBE" area "$WID" 0 0 "$text_w" "$text_h")" != "$at_end" ]; }
    wait_for 10 moved || fail "$what: the wheel did not scroll the log"
    held=$("$XPROBE" area "$WID" 0 0 "$text_w" "$band")
    [ -z "${OVERLAYS_SHOTS:-}" ] || import -window root "$OVERLAYS_SHOTS/held-$dpi.png"
    shows "$WID" "$PANEL" 0 "$band" "$text_w" $((text_h - band)) && fail "$what: a sign before any line arrived"
    for i in $(seq 61 1264); do send_bytes "<13>Dec 22 10:00:01 r2 kernel: ge-0/0/$i down"; done
    wait_for 10 shows "$WID" "$PANEL" 0 "$band" "$text_w" $((text_h - band)) \
        || fail "$what: held, with lines arrived below, no sign says so"
    read -r sx sy sw sh < <("$XPROBE" run "$WID" "$PANEL" 30 0 "$band" "$text_w" $((text_h - band)))
    [ $((sy + sh)) -le "$text_h" ] || fail "$what: the sign ($sx $sy $sw $sh) is not inside the text area"
    [ "$("$XPROBE" area "$WID" 0 0 "$text_w" "$band")" = "$held" ] || fail "$what: the held text moved"
    copy_log >"$WORK/log"
    [ "$(wc -l <"$WORK/log")" -eq 1264 ] || fail "$what: the copy holds $(wc -l <"$WORK/log") lines, not 1264"
    ! grep -q 'new line' "$WORK/log" || fail "$what: the sign was copied with the log"
    echo "  $what: sign at $sx $sy $sw $sh in a text area of $text_w by $text_h"

    # A click on it follows again, and it goes.
    timeout 5 xdotool mousemove --window "$WID" $((sx + sw / 2)) $((sy + sh / 2)) click 1
    wait_for 10 eval "! shows $WID $PANEL 0 $band $text_w $((text_h - band))" \
        || fail "$what: a click on the sign left it there"
    before=$("$XPROBE" area "$WID" 0 0 "$text_w" "$text_h")
    text_changed() { [ "$("$XPROBE" area "$WID" 0 0 "$text_w" "$text_h")" != "$before" ]; }
    send_bytes "<13>Dec 22 10:00:02 r3 kernel: followed again"
    wait_for 10 text_changed || fail "$what: after the click on the sign, a new line did not come into view"

    # A Matches window's own sign.
    focus_window
    keys ctrl+f
    wait_for 10 find_panel || fail "$what: Ctrl+F did not open the Find window"
    timeout 10 xdotool type --delay 20 'r4 kernel'
    keys alt+Return
    wait_for 10 window_named 'Matches: r4 kernel' || fail "$what: no Matches window opened"
    MATCHES=$(window_named 'Matches: r4 kernel')
    [ "${3:-}" != openbox ] || wait_for 20 managed "$MATCHES" || fail "openbox did not take in the Matches window"
    for i in $(seq 1 40); do send_bytes "<13>Dec 22 10:00:03 r4 kernel: port $i down"; done
    read -r mw mh < <(size_of "$MATCHES")
    m_text_w=$((mw - bar))
    m_text_h=$((mh - bar - 19 * scale / 4)) # above its bar and its status line
    m_band=$((m_text_h - 30 * scale / 4))
    # Its forty lines listed, and no more to come.
    m_lines() { focus "$MATCHES" && keys ctrl+a ctrl+c && [ "$(timeout 5 xclip -o -selection clipboard | wc -l)" -eq 40 ]; }
    wait_for 15 m_lines || fail "$what: the Matches window did not list its 40 lines"
    timeout 5 xdotool mousemove --window "$MATCHES" 40 20 click 1
    m_at_end=$("$XPROBE" area "$MATCHES" 0 0 "$m_text_w" "$m_text_h")
    wheel_up_over "$MATCHES" 40 20
    m_moved() { [ "$("$XPROBE" area "$MATCHES" 0 0 "$m_text_w" "$m_text_h")" != "$m_at_end" ]; }
    wait_for 10 m_moved || fail "$what: the wheel did not scroll the Matches window"
    shows "$MATCHES" "$PANEL" 0 "$m_band" "$m_text_w" $((m_text_h - m_band)) \
        && fail "$what: the Matches window shows a sign before new lines"
    for i in $(seq 41 60); do send_bytes "<13>Dec 22 10:00:03 r4 kernel: port $i down"; done
    wait_for 10 shows "$MATCHES" "$PANEL" 0 "$m_band" "$m_text_w" $((m_text_h - m_band)) \
        || fail "$what: the held Matches window has no sign for its new lines"
    [ -z "${OVERLAYS_SHOTS:-}" ] || import -window root "$OVERLAYS_SHOTS/matches-$dpi.png"

    "$XPROBE" close "$WID"
    wait_for_exit 10 || fail "$what: the program did not end when its window was closed"
done

echo "overlays${3:+ ($3)}: ok"
