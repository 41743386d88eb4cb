# A private Xvfb for the scripts that need a display (tests/support/with-xvfb, the end-to-end scripts).
# Source it, then call start_xvfb FOLDER [SERVER ARGUMENTS...]: on success DISPLAY names the new server and
# XVFB_PID is its process, which the caller stops; on failure it returns 1 with the reason in XVFB_ERROR.
#
# The server picks a free display itself (-displayfd) and writes its number once it accepts connections,
# so nothing is guessed and nothing waits a fixed time. It dies with the calling script even when the
# script is killed outright (a test time-out).

XVFB_PID=
XVFB_ERROR=

start_xvfb() { # folder for the server's pipe and log, arguments for the server
    local folder=$1 display=
    shift
    local fifo=$folder/xvfb.display log=$folder/xvfb.log
    if ! command -v Xvfb >/dev/null; then
        XVFB_ERROR="Xvfb is not installed (apt-get install xvfb)"
        return 1
    fi
    local pdeathsig=()
    setpriv --help 2>/dev/null | grep -- --pdeathsig >/dev/null && pdeathsig=(setpriv --pdeathsig KILL --)
    rm -f "$fifo"
    mkfifo "$fifo"
    # Several servers starting at once now and then fail to compile their keymap and die at start; another
    # try then succeeds. The read ends when Xvfb writes the number, or when it dies and the pipe closes.
    for _ in 1 2 3; do
        "${pdeathsig[@]}" Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset "$@" 3>"$fifo" >"$log" 2>&1 &
        XVFB_PID=$!
        if read -r -t 30 display <"$fifo" && [ -n "$display" ]; then
            export DISPLAY=":$display"
            return 0
        fi
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=
    done
    # shellcheck disable=SC2034 # for the caller, which shellcheck does not see from here
    XVFB_ERROR="Xvfb did not start: $(cat "$log")"
    return 1
}
