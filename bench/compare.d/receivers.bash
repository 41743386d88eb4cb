# The receivers bench/compare sets side by side. Each NAME has:
#   start_NAME   starts a fresh receiver on its own port, returns once it is bound; sets RECV_PORT,
#                RECV_PIDS (the processes whose CPU time is its cost) and MEM_PID (the one that holds the lines,
#                or empty), and RECV_FILE (what to watch for growth while it settles, or -)
#   finish_NAME  once it has settled: gathers what it received, stops it, and sets CHECK to the checker's line
# Sourced by bench/compare, which provides BIN, OUT, COUNT, STREAMS, RCVBUF, KELVANE, SYSLOG_NG and PIDS.

# shellcheck disable=SC2034 # what these set is for trials.bash, which shellcheck does not see from here
RSYSLOG_MODULES=$(dirname "$(dpkg -L rsyslog 2>/dev/null | grep -m1 '/imudp.so$')" 2>/dev/null || true)

start_floor_common() {
    RECV_PORT=$1
    rm -f "$OUT/floor.out"
    "$BIN/floor" "$RECV_PORT" "$COUNT" "$RCVBUF" "$STREAMS" "$2" >"$OUT/floor.out" &
    FLOOR_PID=$!
    PIDS+=("$FLOOR_PID")
    RECV_PIDS=("$FLOOR_PID")
    MEM_PID=
    RECV_FILE=-
    wait_for 10 grep -q '^ready' "$OUT/floor.out" || die "the floor receiver did not start"
}

finish_floor_common() {
    local deadline=$((SECONDS + 10))
    while kill -0 "$FLOOR_PID" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.05; done
    stop_pid "$FLOOR_PID"
    CHECK=$(grep '^lines=' "$OUT/floor.out" || echo "lines=0 ok=0")
}

start_floor() { start_floor_common 5140 recvfrom; }
finish_floor() { finish_floor_common; }
start_recvmmsg() { start_floor_common 5141 mmsg; }
finish_recvmmsg() { finish_floor_common; }
# The same loop on a dual-stack IPv6 socket: what IPv4 traffic costs on the mapped-address path.
start_recvmmsg_dual() { start_floor_common 5146 mmsg-dual; }
finish_recvmmsg_dual() { finish_floor_common; }
# The IPv4 loop asking for each datagram's sender, as Kelvane's receive must.
start_recvmmsg_from() { start_floor_common 5148 mmsg-from; }
finish_recvmmsg_from() { finish_floor_common; }

start_socat() {
    RECV_PORT=5142
    RECV_FILE=$OUT/socat.log
    socat -u "UDP-RECV:$RECV_PORT,bind=127.0.0.1,rcvbuf=$RCVBUF" STDOUT >"$RECV_FILE" &
    SOCAT_PID=$!
    PIDS+=("$SOCAT_PID")
    RECV_PIDS=("$SOCAT_PID")
    MEM_PID=
    wait_for 10 udp_bound $RECV_PORT || die "socat did not bind port $RECV_PORT"
}

finish_socat() {
    stop_pid "$SOCAT_PID"
    CHECK=$("$BIN/check" "$COUNT" "$STREAMS" "" "$RECV_FILE")
}

start_rsyslog() {
    RECV_PORT=5143
    RECV_FILE=$OUT/rsyslog.log
    local dir=$OUT/rsyslog
    rm -rf "$dir" "$RECV_FILE"
    mkdir -p "$dir"
    cat >"$dir/rsyslog.conf" <<EOF
global(workDirectory="$dir")
module(load="$RSYSLOG_MODULES/imudp.so")
input(type="imudp" address="127.0.0.1" port="$RECV_PORT" rcvbufSize="$RCVBUF")
template(name="asReceived" type="string" string="%rawmsg%\n")
action(type="omfile" file="$RECV_FILE" template="asReceived")
EOF
    rsyslogd -n -f "$dir/rsyslog.conf" -i "$dir/rsyslogd.pid" >"$dir/stderr" 2>&1 &
    RSYSLOG_PID=$!
    PIDS+=("$RSYSLOG_PID")
    RECV_PIDS=("$RSYSLOG_PID")
    MEM_PID=
    wait_for 10 udp_bound $RECV_PORT || die "rsyslogd did not bind port $RECV_PORT: $(cat "$dir/stderr")"
}

finish_rsyslog() {
    stop_pid "$RSYSLOG_PID" 20
    CHECK=$("$BIN/check" "$COUNT" "$STREAMS" "" "$RECV_FILE")
}

start_syslogng() {
    RECV_PORT=5144
    RECV_FILE=$OUT/syslog-ng.log
    local dir=$OUT/syslog-ng
    rm -rf "$dir" "$RECV_FILE"
    mkdir -p "$dir"
    cat >"$dir/syslog-ng.conf" <<EOF
@version: 3.38
options { stats-freq(0); };
source s_bench { udp(ip("127.0.0.1") port($RECV_PORT) so-rcvbuf($RCVBUF) flags(no-parse)); };
destination d_bench { file("$RECV_FILE" template("\${MSG}\n")); };
log { source(s_bench); destination(d_bench); };
EOF
    "${SYSLOG_NG[@]}" -F -f "$dir/syslog-ng.conf" -p "$dir/syslog-ng.pid" -R "$dir/syslog-ng.persist" \
        -c "$dir/syslog-ng.ctl" >"$dir/stderr" 2>&1 &
    SYSLOGNG_PID=$!
    PIDS+=("$SYSLOGNG_PID")
    RECV_PIDS=("$SYSLOGNG_PID")
    MEM_PID=
    wait_for 10 udp_bound $RECV_PORT || die "syslog-ng did not bind port $RECV_PORT: $(cat "$dir/stderr")"
}

finish_syslogng() {
    stop_pid "$SYSLOGNG_PID" 20
    CHECK=$("$BIN/check" "$COUNT" "$STREAMS" "" "$RECV_FILE")
}

# xterm logs what it reads from its terminal, which turns each line feed into CR LF on the way.
start_xterm() {
    RECV_PORT=5145
    RECV_FILE=$OUT/xterm.log
    rm -f "$RECV_FILE"
    xterm -T xterm-bench -geometry 132x40 -sl $((2 * COUNT + 1000)) -l -lf "$RECV_FILE" \
        -e socat -u "UDP-RECV:$RECV_PORT,bind=127.0.0.1,rcvbuf=$RCVBUF" STDOUT >"$OUT/xterm.err" 2>&1 &
    XTERM_PID=$!
    PIDS+=("$XTERM_PID")
    wait_for 10 udp_bound $RECV_PORT || die "xterm's socat did not bind port $RECV_PORT"
    RECV_PIDS=("$XTERM_PID")
    mapfile -t -O 1 RECV_PIDS < <(pgrep -P "$XTERM_PID")
    MEM_PID=$XTERM_PID
}

finish_xterm() {
    stop_pid "$XTERM_PID"
    CHECK=$("$BIN/check" "$COUNT" "$STREAMS" $'\r' "$RECV_FILE")
}

# Kelvane binds 514 itself, in this namespace. Its text is read back as a person would: select all, copy,
# and paste the CLIPBOARD; it shows each line feed as a space. kelvane_matches is the same program with a
# Matches window open for each query of --matches, opened before the first line is sent; its text is read
# back from the log window all the same.
start_kelvane() {
    RECV_PORT=514
    RECV_FILE=-
    launch_kelvane
    RECV_PIDS=("$KELVANE_PID")
    MEM_PID=$KELVANE_PID
}

finish_kelvane() {
    copy_kelvane_log "$OUT/kelvane.log"
    close_kelvane
    CHECK=$("$BIN/check" "$COUNT" "$STREAMS" " " "$OUT/kelvane.log")
}

# The build of --rates --before, in the same way.
start_kelvane_before() {
    RECV_PORT=514
    RECV_FILE=-
    launch_kelvane "$BEFORE"
    RECV_PIDS=("$KELVANE_PID")
    MEM_PID=$KELVANE_PID
}

finish_kelvane_before() { finish_kelvane; }

start_kelvane_matches() {
    start_kelvane
    open_matches_windows
}

finish_kelvane_matches() { finish_kelvane; }

# Starts Kelvane (or the program given) under xwatch; sets KELVANE_PID, WID and MAP_MS once its window is
# mapped and 514 is bound.
launch_kelvane() {
    rm -f "$OUT/launch.out"
    "$BIN/xwatch" launch "$OUT/launch.out" Kelvane -- "${1:-$KELVANE}" >"$OUT/kelvane.out" 2>"$OUT/kelvane.err" &
    LAUNCH_PID=$!
    PIDS+=("$LAUNCH_PID")
    wait_for 20 grep -q '^pid=' "$OUT/launch.out" ||
        die "Kelvane's window did not appear within 20 s: $(cat "$OUT/launch.out" "$OUT/kelvane.err" 2>/dev/null)"
    local pid wid map # "pid=N wid=0x... map_ms=M"
    read -r pid wid map < <(grep '^pid=' "$OUT/launch.out")
    KELVANE_PID=${pid#pid=}
    WID=${wid#wid=}
    MAP_MS=${map#map_ms=}
    wait_for 10 udp_bound 514 || die "Kelvane did not bind UDP 514"
}

matches_open() { [ "$(xdotool search --onlyvisible --name '^Matches: ' | wc -l)" -ge "$1" ]; }
find_window() { xdotool search --onlyvisible --name '^Find$' | head -n1; }

# Ticks or unticks "Regular expression", the Find window's second check box, and comes back to its field.
toggle_regex() {
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    xdotool key --clearmodifiers Tab Tab space shift+Tab shift+Tab
}

# A Matches window for each query of --matches, through the Find window's field and Alt+Return, then the
# Find window closed again. A query starting with "re:" is typed with "Regular expression" ticked. With no
# window manager the focus stays where xdotool puts it, so the Find window is given it back before each key.
open_matches_windows() {
    local queries query opened=0 find
    IFS=';' read -r -a queries <<<"$MATCHES"
    xdotool windowfocus --sync "$WID" 2>/dev/null || true
    xdotool key --clearmodifiers ctrl+f
    wait_for 10 find_window || die "Kelvane's Find window did not open"
    find=$(find_window)
    for query in "${queries[@]}"; do
        local regex=0
        if [ "${query#re:}" != "$query" ]; then regex=1; query=${query#re:}; fi
        [ $regex = 0 ] || toggle_regex "$find"
        xdotool windowfocus --sync "$find" 2>/dev/null || true
        xdotool key --clearmodifiers ctrl+a
        xdotool type --delay 5 "$query"
        xdotool key --clearmodifiers alt+Return
        opened=$((opened + 1))
        wait_for 10 matches_open "$opened" || die "Kelvane's Matches window for '$query' did not open"
        [ $regex = 0 ] || toggle_regex "$find"
    done
    xdotool windowfocus --sync "$find" 2>/dev/null || true
    xdotool key --clearmodifiers Escape
    xdotool windowfocus --sync "$WID" 2>/dev/null || true
}

# Closes the window as a window manager would; sets EXIT_MS (close to exit) and EXIT_STATUS.
close_kelvane() {
    local sent
    sent=$("$BIN/xwatch" close "$WID" | sed -n 's/^close_ns=//p')
    local deadline=$((SECONDS + 10))
    while kill -0 "$LAUNCH_PID" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.01; done
    if kill -0 "$LAUNCH_PID" 2>/dev/null; then
        echo "warning: Kelvane did not end within 10 s of its window closing; stopping it" >&2
        stop_pid "$LAUNCH_PID"
        EXIT_MS=10000
        EXIT_STATUS=-1
        return
    fi
    wait "$LAUNCH_PID" 2>/dev/null || true
    local ended
    ended=$(sed -n 's/.*exit_ns=\([0-9]*\).*/\1/p' "$OUT/launch.out")
    EXIT_STATUS=$(sed -n 's/^exit_status=\([0-9-]*\).*/\1/p' "$OUT/launch.out")
    EXIT_MS=$(awk -v a="$sent" -v b="$ended" 'BEGIN { printf "%.1f", (b - a) / 1e6 }')
}

# A transfer that makes no progress for 15 s is nudged with a pointer move over the window (an X event for it
# to wake on) and, if that doesn't help, asked for again; both are counted in copy_stalls, since a person
# would see them as a paste that hangs.
copy_kelvane_log() {
    xdotool windowfocus --sync "$WID" 2>/dev/null || xdotool windowfocus "$WID" 2>/dev/null || true
    xdotool key --clearmodifiers ctrl+a ctrl+c
    echo copy >>"$DATA/copies"
    wait_for 60 xclip -o -selection clipboard -t TARGETS || echo "warning: Kelvane never offered the clipboard" >&2
    for _ in 1 2 3; do
        timeout 300 xclip -o -selection clipboard >"$1" 2>/dev/null &
        local paste=$!
        if ! wait_for 15 pid_gone "$paste"; then
            xdotool mousemove --window "$WID" 20 20 2>/dev/null || true
            if wait_for 15 pid_gone "$paste"; then
                echo "paste stalled; a pointer move over the window got it going" >>"$DATA/copy_stalls"
            else
                echo "paste stalled; asked again" >>"$DATA/copy_stalls"
                stop_pid "$paste"
                continue
            fi
        fi
        wait "$paste" 2>/dev/null && [ -s "$1" ] && return 0
    done
    echo "warning: could not read Kelvane's log back through the clipboard" >&2
}

pid_gone() {
    ! kill -0 "$1" 2>/dev/null
}
