#!/usr/bin/env bash
# The marks of a search along the log's scroll bar, judged by the pixels a person sees in a long log with
# a burst of matches among a few everywhere: the thumb drawn whole over them, the rows of the few a light
# even band, the burst's rows stronger, and a single match far from the others still marked.
#   marks.sh KELVANE BUILD [openbox]   (openbox: under that window manager)
source "$(dirname "$0")/lib.bash"

THUMB=a0a0a0 # the thumb's face
keys() { timeout 10 xdotool key --clearmodifiers "$@"; }
# How warm each row of the trough is: red less blue, 0 for the greys of the trough and the thumb.
warmth() {
    "$XPROBE" column "$WID" "${COLUMN[@]}" | tr ' ' '\n' | while read -r rgb; do
        [ -n "$rgb" ] || continue
        echo $((16#${rgb:0:2} - 16#${rgb:4:2}))
    done
}

start_display
for dpi in 96 144; do
    xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi: $dpi"
    start_kelvane
    [ -z "${WM_PID:-}" ] || [ "${3:-}" != openbox ] || wait_for 20 managed "$WID" || fail "openbox did not take in the window"
    [ -n "${WM_PID:-}" ] || manage_if_asked "${3:-}"
    # The log window's vertical bar: its middle column, between its arrows.
    bar=$((14 * dpi / 96))
    read -r width height < <(xwininfo -id "$WID" | awk '/Width:/ { w = $NF } /Height:/ { h = $NF } END { print w, h }')
    COLUMN=($((width - bar / 2 - 1)) "$bar" $((height - 3 * bar)))

    # 20,000 lines, one in 200 down, a burst of 600 that all are in the first quarter, and one alone near the
    # end, 1,300 lines from any other.
    for i in $(seq 1 20000); do
        if [ $((i % 200)) -eq 0 ] && [ "$i" -lt 18000 ] || { [ "$i" -ge 4000 ] && [ "$i" -lt 4600 ]; } || [ "$i" -eq 19300 ]; then
            send_bytes "<13>Dec 22 10:00:00 r1 kernel: ge-0/0/$i down"
        else
            send_bytes "<13>Dec 22 10:00:00 r1 sshd[42]: accepted from 10.0.$((i / 250)).$((i % 250))"
        fi
    done
    wait_for_lines 20000 60 || fail "the lines did not all arrive"
    timeout 5 xdotool mousemove --window "$WID" 40 40 click 1
    focus_window
    keys End
    keys ctrl+f
    wait_for 10 find_panel || fail "Ctrl+F did not open the Find window"
    timeout 10 xdotool type --delay 20 'down'
    marked() { [ "$(warmth | awk '$1 > 40' | wc -l)" -gt 20 ]; }
    wait_for 20 marked || fail "no marks along the bar: $(warmth | tr '\n' ' ')"
    # The marks come at most five times a second: once they stay as they are for longer, the count is done.
    marks_settled() {
        local before
        before=$(warmth)
        sleep 0.3
        [ "$(warmth)" = "$before" ]
    }
    wait_for 20 marks_settled || fail "the marks kept changing"

    mapfile -t rows < <(warmth)
    # The thumb, wherever the search took the log, whole: its face unbroken by any mark.
    read -r _ thumb_top _ thumb_height < <("$XPROBE" box "$WID" "$THUMB" "${COLUMN[0]}" "${COLUMN[1]}" 1 "${COLUMN[2]}") \
        || fail "no thumb to be seen"
    faces=$("$XPROBE" column "$WID" "${COLUMN[0]}" $((thumb_top + 1)) $((thumb_height - 2)) | tr ' ' '\n' | grep -cvx "$THUMB" || true)
    [ "$faces" -eq 0 ] || fail "the thumb ($thumb_top, $thumb_height tall) is broken by $faces rows of marks"
    [ "$thumb_height" -ge 10 ] || fail "the thumb's face is $thumb_height rows tall"

    # The burst's rows, in the first quarter, against the rows of the few between it and the thumb.
    trough=${#rows[@]}
    burst=0
    for ((r = trough * 19 / 100; r < trough * 24 / 100; r++)); do
        [ "${rows[r]}" -gt "$burst" ] && burst=${rows[r]}
    done
    few=0
    few_rows=0
    for ((r = trough * 35 / 100; r < trough * 80 / 100; r++)); do
        if [ "${rows[r]}" -gt 40 ]; then
            few_rows=$((few_rows + 1))
            [ "${rows[r]}" -gt "$few" ] && few=${rows[r]}
        fi
    done
    echo "  $dpi dpi: trough of $trough rows: burst $burst, the few at most $few on $few_rows rows; thumb at $thumb_top, $thumb_height tall"
    [ "$burst" -ge $((few + 60)) ] || fail "the burst's rows ($burst) do not stand out of the few ($few)"
    [ "$few_rows" -ge $((trough * 30 / 100)) ] || fail "the few everywhere mark only $few_rows rows"
    # The one alone, near the end.
    alone=0
    for ((r = trough * 94 / 100; r < trough * 98 / 100; r++)); do
        [ "${rows[r]}" -gt 40 ] && alone=1
    done
    [ "$alone" -eq 1 ] || fail "the single match near the end is not marked: ${rows[*]}"

    "$XPROBE" close "$WID"
    wait_for_exit 10 || fail "the program did not end when its window was closed"
done

echo "marks${3:+ ($3)}: ok"
