#!/usr/bin/env bash
# What was copied outlives the program: closing it hands CLIPBOARD to the clipboard manager, which then pastes
# it; with a manager that never answers, or one that floods it with requests instead, the program still ends,
# after a bounded wait.
source "$(dirname "$0")/lib.bash"

CLIPKEEPER=$BUILD/clipkeeper
start_display

# Starts the test's clipboard manager with $1 (empty or --mute) and waits until it owns its selection.
start_manager() {
    coproc MANAGER { exec "$CLIPKEEPER" ${1:+"$1"}; }
    PIDS+=("$MANAGER_PID")
    local word=
    read -r -t 20 word <&"${MANAGER[0]}" || true
    [ "$word" = ready ] || fail "the clipboard manager did not start"
}
stop_manager() {
    kill "$MANAGER_PID" 2>/dev/null || true
    wait "$MANAGER_PID" 2>/dev/null || true
}
clipboard() { timeout 5 xclip -o -selection clipboard 2>/dev/null; }

# Copies the log, closes the window and waits for the program to end with status 1; ENDED_MS is how long
# that took after the close. The hand-off waits 2 s at most for a manager.
copy_and_close() {
    send_bytes "$1"
    wait_for_lines 1 || fail "the line did not arrive"
    local closed
    closed=$(date +%s%N)
    "$XPROBE" close "$WID"
    wait_for_exit 10 || fail "the program did not end within 10 s of its window's close"
    ENDED_MS=$((($(date +%s%N) - closed) / 1000000))
    [ "$EXIT_STATUS" -eq 1 ] || fail "exit status $EXIT_STATUS, not 1"
}

start_manager ""
start_kelvane
copy_and_close "copied just before closing"
[ "$(clipboard)" = "copied just before closing" ] \
    || fail "after the end the clipboard holds '$(clipboard)', not what was copied"
stop_manager

for manager in --mute --flood; do
    start_manager $manager
    start_kelvane
    copy_and_close "for a manager that never answers ($manager)"
    echo "clipboard: with clipkeeper $manager the program ended $ENDED_MS ms after the close"
    stop_manager
done

echo "clipboard: ok"
