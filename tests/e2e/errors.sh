#!/usr/bin/env bash
# What a person sees when the environment is broken: no display, a DISPLAY with bytes a terminal would act
# on, the port taken whole, or taken on one family only by another program.
source "$(dirname "$0")/lib.bash"

# No display: one clear line naming it, a non-zero status, no window and no hang. The name is shown as the
# environment gave it, with control bytes escaped.
displays=(
    ':97'                   ':97'
    $':97\e]0;owned\a'      ':97\x1b]0;owned\x07'
    $':97\nkelvane: fine'   ':97\nkelvane: fine'
)
for ((i = 0; i < ${#displays[@]}; i += 2)); do
    status=0
    DISPLAY=${displays[i]} timeout 10 "$KELVANE" >/dev/null 2>"$WORK/nodisplay.err" || status=$?
    [[ $status -ne 0 && $status -ne 124 ]] || fail "with no display the status was $status"
    expected="kelvane: cannot open display \"${displays[i + 1]}\""
    [ "$(cat "$WORK/nodisplay.err")" = "$expected" ] ||
        fail "no display ${displays[i + 1]} said: $(cat -v "$WORK/nodisplay.err")"
done

start_display

# hold_port SOCAT_ADDRESS: another program holds UDP 514 as the address says, until release_port.
hold_port() {
    socat -u "$1" /dev/null &
    HOLDER=$!
    PIDS+=("$HOLDER")
    wait_for 10 port_bound || fail "could not take port 514 with $1 for the test"
}

release_port() {
    kill "$HOLDER"
    wait "$HOLDER" 2>/dev/null || true
    wait_for 10 eval '! port_bound' || fail "port 514 stayed taken"
}

stop_kelvane() {
    "$XPROBE" close "$WID"
    wait_for_exit 10 || fail "the program did not end after its window was closed"
}

# Port 514 taken on both families (one dual-stack socket holds both): the window opens and shows why it
# cannot listen; stderr says the same.
hold_port UDP6-RECV:514,ipv6only=0
start_kelvane
expected='kelvane: cannot listen on UDP port 514: Address already in use'
wait_for_lines 2 || fail "the log stayed empty"
[ "$(head -n2 "$WORK/log")" = "kelvane: cannot listen on UDP port 514:
kelvane: Address already in use" ] || fail "the log shows '$(head -n2 "$WORK/log")'"
grep -qxF "$expected" "$WORK/kelvane.err" || fail "stderr says '$(cat "$WORK/kelvane.err")'"
stop_kelvane
release_port

# Taken on one family: the first line and stderr name the address that could not be had, and a line over
# the other family shows.
halves=(
    # held by                    the message                                                          sent to
    UDP4-RECV:514                '0.0.0.0:514: Address already in use; listening on [::]:514 only'    ::1
    'UDP6-RECV:514,ipv6only=1'   '[::]:514: Address already in use; listening on 0.0.0.0:514 only'    127.0.0.1
)
for ((i = 0; i < ${#halves[@]}; i += 3)); do
    hold_port "${halves[i]}"
    start_kelvane
    expected="kelvane: cannot listen on UDP ${halves[i + 1]}"
    wait_for_lines 1 || fail "the log stayed empty with ${halves[i]} held"
    [ "$(head -n1 "$WORK/log")" = "$expected" ] || fail "with ${halves[i]} held the log shows '$(head -n1 "$WORK/log")'"
    grep -qxF "$expected" "$WORK/kelvane.err" || fail "with ${halves[i]} held stderr says '$(cat "$WORK/kelvane.err")'"
    send_bytes "heard over ${halves[i + 2]}" "${halves[i + 2]}"
    wait_for_lines 2 || fail "a line sent to ${halves[i + 2]} never showed with ${halves[i]} held"
    [ "$(sed -n 2p "$WORK/log")" = "heard over ${halves[i + 2]}" ] || fail "the second line is '$(sed -n 2p "$WORK/log")'"
    stop_kelvane
    release_port
done

echo "errors: ok"
