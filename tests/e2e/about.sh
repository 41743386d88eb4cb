#!/usr/bin/env bash
# "About Kelvane", the last item of the context menu, from the log window and from a Matches window: one
# window at a time, titled so, belonging to the program, as large as the display's resolution makes text;
# Escape, Return and the window manager's close button each close it, and the program goes on. Closing the
# log window while it is open still ends the program with status 1.
#   about.sh KELVANE BUILD [openbox]   (openbox: under that window manager)
source "$(dirname "$0")/lib.bash"

start_display

key() { timeout 5 xdotool key --clearmodifiers "$@"; }
about_windows() { xdotool search --onlyvisible --name '^About Kelvane$' 2>/dev/null || true; }
about_window() {
    local id
    id=$(about_windows | head -n1)
    [ -n "$id" ] && echo "$id"
}
no_about_window() { ! about_window; }
width_of() { xwininfo -id "$1" | sed -n 's/^ *Width: *//p'; }

# Opens it from the keyboard's context menu of window $1, whose last item it is, and waits for it: ABOUT.
open_about() {
    if [ -n "${WM_PID:-}" ]; then
        timeout 5 xdotool windowactivate --sync "$1" 2>/dev/null || true
    else
        timeout 5 xdotool windowfocus --sync "$1" 2>/dev/null || true
    fi
    key shift+F10
    sleep 0.3
    key Up Return
    wait_for 10 about_window || fail "About Kelvane did not open from the context menu"
    ABOUT=$(about_window)
}

# Runs the program at $1 dpi (Xft.dpi), under the window manager once that runs; WID is the log window.
start_at() {
    xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi: $1"
    start_kelvane
    [ -z "${WM_PID:-}" ] || wait_for 20 managed "$WID" || fail "openbox did not take in the window"
}

start_at 96
manage_if_asked "${3:-}"
for i in 1 2 3; do send_bytes "line $i"; done
wait_for_lines 3 || fail "the lines did not arrive"
open_about "$WID"
[ "$(xdotool getwindowpid "$ABOUT")" = "$KELVANE_PID" ] || fail "the About window is not the program's"
width_96=$(width_of "$ABOUT")

# Each way of closing it; the keys reach it as it opens, with the keyboard.
for way in Escape Return close; do
    [ "$way" = Escape ] || open_about "$WID"
    if [ "$way" = close ]; then "$XPROBE" close "$ABOUT"; else key "$way"; fi
    wait_for 10 no_about_window || fail "$way did not close the About window"
    kill -0 "$KELVANE_PID" 2>/dev/null || fail "closing the About window by $way ended the program"
done

# One at a time: asked for again, from the log or from a Matches window, the one open comes to the front.
open_about "$WID"
focus_window
key ctrl+f
wait_for 10 find_panel || fail "Ctrl+F did not open the Find window"
timeout 10 xdotool type --delay 20 'line'
key alt+Return
wait_for 10 xdotool search --onlyvisible --name '^Matches: line$' || fail "no Matches window opened"
matches=$(xdotool search --onlyvisible --name '^Matches: line$' | head -n1)
open_about "$matches"
open_about "$WID"
[ "$(about_windows | wc -l)" -eq 1 ] || fail "asked for three times, $(about_windows | wc -l) About windows are open"

# Closing the log window while it is open ends the program as always.
"$XPROBE" close "$WID"
wait_for_exit 10 || fail "the program did not end when its log window was closed with About open"
[ "$EXIT_STATUS" -eq 1 ] || fail "exit status $EXIT_STATUS with About open, not 1"
if grep -qiE 'cannot|sanitizer' "$WORK/kelvane.err"; then fail "it said: $(cat "$WORK/kelvane.err")"; fi

# At 144 dpi it is half as large again, text, icon and button alike.
start_at 144
open_about "$WID"
width_144=$(width_of "$ABOUT")
((width_144 * 100 >= width_96 * 140 && width_144 * 100 <= width_96 * 160)) ||
    fail "the About window is $width_144 pixels wide at 144 dpi and $width_96 at 96"
key Escape
wait_for 10 no_about_window || fail "Escape did not close the About window at 144 dpi"

echo "about${3:+ ($3)}: ok"
