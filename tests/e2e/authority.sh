#!/usr/bin/env bash
# Run as root with XAUTHORITY naming another user's 0600 file, as sudo -E leaves it, the program drops every
# capability once the port is bound, and with them the right to read that file; a window made afterwards (the
# Find window) still reaches the display, with the authority read while it could be.
source "$(dirname "$0")/lib.bash"

[ "$(id -u)" -eq 0 ] || { echo "needs root: skipped"; exit 77; }
command -v xauth >/dev/null || { echo "xauth is not installed: skipped"; exit 77; }

# A server that lets in only clients with its cookie.
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
xauth -q -f "$WORK/server" add :0 MIT-MAGIC-COOKIE-1 "$cookie" 2>/dev/null
start_display -auth "$WORK/server"
if XAUTHORITY=/dev/null timeout 5 xdpyinfo >/dev/null 2>&1; then fail "the server lets in clients without its cookie"; fi

# The person's own authority file, theirs alone.
chmod 711 "$WORK"
mkdir -m 755 "$WORK/home"
xauth -q -f "$WORK/home/.Xauthority" add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie" 2>/dev/null
chown nobody "$WORK/home/.Xauthority"
chmod 600 "$WORK/home/.Xauthority"
export XAUTHORITY=$WORK/home/.Xauthority
if setpriv --inh-caps=-all --bounding-set=-all -- cat "$XAUTHORITY" >/dev/null 2>&1; then
    fail "root without capabilities can still read the file; the test shows nothing"
fi

start_kelvane
find_panel() {
    local id
    id=$(xdotool search --onlyvisible --name '^Find$' 2>/dev/null | head -n1)
    [ -n "$id" ] && echo "$id"
}
dropped() { grep -qE '^CapEff:[[:space:]]+0+$' "/proc/$KELVANE_PID/status"; }
wait_for 10 dropped || fail "the program kept its capabilities"
send_bytes "after the drop"
wait_for_lines 1 || fail "the log did not take a line"
focus_window
timeout 5 xdotool key --clearmodifiers ctrl+f
wait_for 10 find_panel || fail "the Find window did not open after the drop: $(cat "$WORK/kelvane.err")"
if grep -q 'cannot create the window' "$WORK/kelvane.err"; then fail "a window failed: $(cat "$WORK/kelvane.err")"; fi
kill -0 "$KELVANE_PID" || fail "the program ended"

echo "authority: ok"
