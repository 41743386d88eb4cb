# Shared by the end-to-end scripts: each runs the real program, in a network namespace of its own where it
# binds UDP 514 itself, on an Xvfb of its own with no window manager, and drives it from outside.
#
# A script sources this file with the program's path and the build folder as $1 and $2, then calls
# start_display, start_kelvane, and the helpers below. Everything started is stopped on exit.

set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.bash"

KELVANE=$1
BUILD=$2
# shellcheck disable=SC2034 # for the scripts that source this
XPROBE=$BUILD/xprobe
WORK=$(mktemp -d)
PIDS=()

# Re-run the calling script inside a private network namespace (as the mapped root of a user namespace when
# not root), so that port 514 is ours and the host's is untouched.
if [ -z "${KELVANE_E2E_NETNS:-}" ]; then
    export KELVANE_E2E_NETNS=1
    if [ "$(id -u)" -eq 0 ]; then
        exec unshare --net -- "$0" "$@"
    else
        exec unshare --map-root-user --net -- "$0" "$@"
    fi
fi
ip link set lo up

cleanup() {
    local pid
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -f "$WORK/kelvane.err" ] && sed 's/^/kelvane stderr: /' "$WORK/kelvane.err" >&2
    exit 1
}

# Waits up to $1 seconds for the command that follows to succeed.
wait_for() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.05
    done
}

# XVFB_PID is the server's process; arguments, if any, go to the server.
# shellcheck disable=SC2120 # they are optional, and most scripts give none
start_display() {
    start_xvfb "$WORK" "$@" || fail "$XVFB_ERROR"
    PIDS+=("$XVFB_PID")
}

# Runs openbox on the display, as a person's desktop would, and waits until it manages windows. Exits 77
# (skipped) where it is not installed.
start_window_manager() {
    command -v openbox >/dev/null || { echo "openbox is not installed: skipped"; exit 77; }
    openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
    WM_PID=$!
    PIDS+=("$WM_PID")
    wait_for 20 window_manager_running || fail "openbox did not start: $(cat "$WORK/openbox.log")"
}

window_manager_running() {
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'
}

# Whether the window manager has taken in window $1 (it has put a frame round it).
managed() {
    xprop -id "$1" _NET_FRAME_EXTENTS | grep '=' >/dev/null
}

# Under openbox when the script's own third argument ($1 here) says so: starts it after the program, which
# it takes in as a window already there, and waits until it has framed the program's window.
manage_if_asked() {
    [ "${1:-}" = openbox ] || return 0
    start_window_manager
    wait_for 20 managed "$WID" || fail "openbox did not take in the window"
}

# Gives the program's window the keyboard, through the window manager when there is one.
focus_window() {
    if [ -n "${WM_PID:-}" ]; then
        timeout 5 xdotool windowactivate --sync "$WID" 2>/dev/null || true
    else
        timeout 5 xdotool windowfocus --sync "$WID" 2>/dev/null || true
    fi
}

# Starts the program; KELVANE_PID is its process, WID its window once mapped.
start_kelvane() {
    start_kelvane_under "$KELVANE"
}

# The same, the program's command line given whole: a wrapper (prlimit, ...) and then "$KELVANE".
start_kelvane_under() {
    "$@" >"$WORK/kelvane.out" 2>"$WORK/kelvane.err" &
    KELVANE_PID=$!
    PIDS+=("$KELVANE_PID")
    wait_for 20 find_window || fail "the window did not appear"
    WID=$(find_window)
}

find_window() {
    local id
    id=$(xdotool search --onlyvisible --name '^Kelvane$' 2>/dev/null | head -n1)
    [ -n "$id" ] && echo "$id"
}

# The Find window, once shown.
find_panel() {
    local id
    id=$(xdotool search --onlyvisible --name '^Find$' 2>/dev/null | head -n1)
    [ -n "$id" ] && echo "$id"
}
no_find_panel() { ! find_panel; }

# Datagrams the kernel dropped for the program's sockets on port 514 (its receive buffer was full).
kernel_drops() {
    awk '$2 ~ /:0202$/ { drops += $NF } END { print drops + 0 }' /proc/net/udp /proc/net/udp6
}

port_bound() {
    grep -q ':0202 ' /proc/net/udp6 /proc/net/udp 2>/dev/null
}

# Sends raw bytes as one datagram to port 514, over IPv4 or to the address in $2; backslash escapes in $1
# (\t, \303) are the bytes they stand for, as in printf's format, and a % is itself.
send_bytes() {
    printf '%b' "$1" >"/dev/udp/${2:-127.0.0.1}/514"
}

# A datagram (with send_bytes's escapes), and the line the log must show for it.
BYTE_CASES=(
    'plain text'                      'plain text'
    'tab\there'                       'tab here'
    'nul\000inside'                   'nul inside'
    'caf\303\251'                     'caf  '
    'del\177kept'                     $'del\x7fkept'
    'unit\037sep\200high'             'unit sep high'
    '<13>Dec 22 10:00:00 host tag: text\n' '<13>Dec 22 10:00:00 host tag: text '
)

send_byte_cases() {
    local i
    for ((i = 0; i < ${#BYTE_CASES[@]}; i += 2)); do send_bytes "${BYTE_CASES[i]}"; done
}

# Checks that the copied log ($WORK/log) shows the byte cases from line $1 on.
check_byte_cases() {
    local line=$1 i got
    for ((i = 0; i < ${#BYTE_CASES[@]}; i += 2)); do
        got=$(sed -n "${line}p" "$WORK/log")
        [ "$got" = "${BYTE_CASES[i + 1]}" ] \
            || fail "datagram '${BYTE_CASES[i]}' shows as '$got', not '${BYTE_CASES[i + 1]}'"
        line=$((line + 1))
    done
}

# Selects the whole log and copies it, as a person would with the keyboard, then reads the CLIPBOARD.
copy_log() {
    # With no window manager the focus moves at once; --sync would wait for ever if it never did.
    timeout 5 xdotool windowfocus --sync "$WID" 2>/dev/null || true
    timeout 5 xdotool key --clearmodifiers ctrl+a ctrl+c
    sleep 0.2
    timeout 20 xclip -o -selection clipboard
}

# Waits until the copied log has at least $1 lines; leaves them in $WORK/log.
wait_for_lines() {
    local want=$1 deadline=$((SECONDS + ${2:-20}))
    while :; do
        copy_log >"$WORK/log" 2>/dev/null || true
        [ "$(wc -l <"$WORK/log")" -ge "$want" ] && return 0
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.2
    done
}

# Copies the log to $WORK/log and succeeds when its last line is tagged $1 (flood's first word).
last_line_is() {
    copy_log >"$WORK/log" 2>/dev/null && [ "$(tail -n1 "$WORK/log" | cut -d' ' -f1)" = "$1" ]
}

# Checks $WORK/log, a flood of $1 lines tagged first, flood or after: every one is in the log, said dropped
# for lack of memory (each report also once on stderr), or dropped by the kernel before it was read. Leaves
# the three counts in KEPT, DROPPED and LOST.
check_flood_accounted() {
    local sent=$1 report
    report='^kelvane: [0-9]+ lines? (was|were) dropped: there was not enough memory to keep (it|them)$'
    grep -qE "$report" "$WORK/log" || fail "no line of the log says how many lines were dropped"
    DROPPED=$(grep -E "$report" "$WORK/log" | awk '{ sum += $2 } END { print sum + 0 }')
    [ "$DROPPED" -gt 0 ] || fail "the log says no line was dropped"
    [ "$(grep -cE "$report" "$WORK/kelvane.err")" -eq "$(grep -cE "$report" "$WORK/log")" ] \
        || fail "stderr does not say each report once: $(cat "$WORK/kelvane.err")"
    KEPT=$(grep -cE '^(first|flood|after) [0-9]{8}' "$WORK/log")
    LOST=$(kernel_drops)
    [ $((KEPT + DROPPED + LOST)) -eq "$sent" ] \
        || fail "$sent lines sent, but $KEPT kept + $DROPPED reported dropped + $LOST dropped by the kernel"
}

# Waits up to $1 seconds for the program to end; its exit status is left in EXIT_STATUS.
wait_for_exit() {
    local deadline=$((SECONDS + $1))
    while kill -0 "$KELVANE_PID" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.02
    done
    EXIT_STATUS=0
    # shellcheck disable=SC2034 # for the scripts that source this
    wait "$KELVANE_PID" || EXIT_STATUS=$?
}
