#!/usr/bin/env bash
# Least privilege: once port 514 is bound, no thread of the program holds a capability or can gain one, and
# the bound socket keeps working. Run as an unprivileged user from a copy of the binary given only
# cap_net_bind_service, as a desktop would install it, and run as root, which it warns about. A copy without
# the capability says how to give it.
source "$(dirname "$0")/lib.bash"

# Succeeds once every thread of the process has empty permitted, effective, inheritable and ambient sets
# and no-new-privileges set; leaves what it read in $WORK/caps. ThreadSanitizer's runtime starts a thread of
# its own at the program's first pthread_create, named as the main thread; it is no part of the program and
# is left out in such a build.
unprivileged() {
    local task ok=0 main fields
    main=$(cat "/proc/$1/comm")
    : >"$WORK/caps"
    for task in /proc/"$1"/task/*; do
        if [ "${task##*/}" != "$1" ] && [ "$(cat "$task/comm")" = "$main" ] && grep -q libtsan "/proc/$1/maps"; then
            continue
        fi
        read -r -d '' -a fields < <(grep -E '^(Name|CapInh|CapPrm|CapEff|CapAmb|NoNewPrivs):' "$task/status") || true
        echo "${fields[*]}" >>"$WORK/caps"
        [ "$(grep -cE '^(CapInh|CapPrm|CapEff|CapAmb):[[:space:]]+0+$' "$task/status")" -eq 4 ] || ok=1
        grep -qE '^NoNewPrivs:[[:space:]]+1$' "$task/status" || ok=1
    done
    [ "$(wc -l <"$WORK/caps")" -ge 3 ] && [ $ok -eq 0 ]
}

# The program's threads: the main one, the receiver's and the window's.
check_running_unprivileged() {
    wait_for 10 unprivileged "$KELVANE_PID" || fail "$1: some thread kept a privilege: $(cat "$WORK/caps")"
    send_bytes "still heard ($1)"
    wait_for_lines 1 || fail "$1: nothing reached the log once privileges were dropped"
    grep -qxF "still heard ($1)" "$WORK/log" || fail "$1: the log shows '$(cat "$WORK/log")'"
}

start_display

# An unprivileged user, from a copy with the file capability to bind low ports.
chmod 711 "$WORK"
mkdir -m 755 "$WORK/bin"
mkdir -m 700 "$WORK/home"
chown nobody "$WORK/home"
cp "$KELVANE" "$WORK/bin/kelvane"
setcap cap_net_bind_service=ep "$WORK/bin/kelvane"
HOME=$WORK/home setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$WORK/bin/kelvane" \
    >"$WORK/kelvane.out" 2>"$WORK/kelvane.err" &
KELVANE_PID=$!
PIDS+=("$KELVANE_PID")
wait_for 20 find_window || fail "the window of the file-capability copy did not appear"
WID=$(find_window)
[ "$(awk '/^Uid:/ { print $2 }' "/proc/$KELVANE_PID/status")" = "$(id -u nobody)" ] || fail "the copy does not run as nobody"
check_running_unprivileged "file capability"
if grep -q 'root\|cannot' "$WORK/kelvane.err"; then fail "the copy said: $(cat "$WORK/kelvane.err")"; fi
kill "$KELVANE_PID"
wait "$KELVANE_PID" 2>/dev/null || true
wait_for 10 eval '! port_bound' || fail "port 514 stayed taken"

# An unprivileged user, from a copy without the capability: the window opens, and the reason it cannot
# listen is followed by how to mend it, with this copy's own path, in lines that fit the default window.
cp "$KELVANE" "$WORK/bin/incapable"
HOME=$WORK/home setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$WORK/bin/incapable" \
    >"$WORK/kelvane.out" 2>"$WORK/kelvane.err" &
KELVANE_PID=$!
PIDS+=("$KELVANE_PID")
wait_for 20 find_window || fail "the window of the copy without the capability did not appear"
WID=$(find_window)
fix="kelvane: as root, or with sudo, run
setcap cap_net_bind_service=+ep \\
$WORK/bin/incapable
kelvane: or let all programs bind it:
sysctl \\
net.ipv4.ip_unprivileged_port_start=514
kelvane: see the manual: man kelvane"
# The log has the reason on a line of its own, to fit; stderr has it on one line.
expected="kelvane: cannot listen on UDP port 514:
kelvane: Permission denied
$fix"
wait_for_lines 9 || fail "without the capability the log shows '$(cat "$WORK/log")'"
[ "$(cat "$WORK/log")" = "$expected" ] || fail "without the capability the log shows '$(cat "$WORK/log")'"
[ "$(cat "$WORK/kelvane.err")" = "kelvane: cannot listen on UDP port 514: Permission denied
$fix" ] || fail "without the capability stderr says '$(cat "$WORK/kelvane.err")'"
if grep '.\{41\}' "$WORK/log" >/dev/null; then fail "a line of the message is wider than the default window"; fi
kill "$KELVANE_PID"
wait "$KELVANE_PID" 2>/dev/null || true

# Root: everything dropped all the same, and a word that a desktop program should not run so.
start_kelvane
check_running_unprivileged "root"
grep -qxF 'kelvane: a desktop program should not run as root; every capability has been dropped' "$WORK/kelvane.err" ||
    fail "as root stderr said '$(cat "$WORK/kelvane.err")'"

echo "privileges: ok"
