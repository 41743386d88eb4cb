# Getting bench/compare's receivers, tools and display ready. Sourced by bench/compare.

PACKAGES=(socat rsyslog xterm xvfb x11-utils xdotool xclip python3-matplotlib iproute2 procps
    gcc libc6-dev libx11-dev libxdamage-dev cmake g++ make linux-perf)

# Installs what is missing from Debian. No service may start while packages go in (policy-rc.d answers
# "not allowed"): a system syslog daemon holding the host's port 514 is exactly what must not happen.
# rsyslog and syslog-ng-core conflict as packages, so syslog-ng is unpacked into bench/out when rsyslog is in.
install_packages() {
    local missing=() package
    for package in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    local needs_syslog_ng=0
    command -v syslog-ng >/dev/null || [ -x "$OUT/pkg/root/usr/sbin/syslog-ng" ] || needs_syslog_ng=1
    [ ${#missing[@]} -gt 0 ] || [ $needs_syslog_ng -eq 1 ] || return 0
    [ "$(id -u)" -eq 0 ] || die "missing packages (${missing[*]} syslog-ng-core); run once as root to install them"

    local guard=/usr/sbin/policy-rc.d ours=0
    if [ ! -e "$guard" ]; then
        printf '#!/bin/sh\nexit 101\n' >"$guard"
        chmod 755 "$guard"
        ours=1
    fi
    export DEBIAN_FRONTEND=noninteractive
    local status=0
    {
        apt-get update -qq &&
            { [ ${#missing[@]} -eq 0 ] || apt-get install -y -qq --no-install-recommends "${missing[@]}"; } &&
            { [ $needs_syslog_ng -eq 0 ] || unpack_syslog_ng; }
    } >&2 || status=$?
    [ $ours -eq 0 ] || rm -f "$guard"
    [ $status -eq 0 ] || die "installing packages failed"
}

unpack_syslog_ng() {
    local deps
    mapfile -t deps < <(apt-cache depends syslog-ng-core | awk '$1 == "Depends:" && $2 !~ /^</ { print $2 }' |
        grep -vE '^(sysvinit-utils|lsb-base|init-system-helpers)$')
    apt-get install -y -qq --no-install-recommends "${deps[@]}"
    rm -rf "$OUT/pkg"
    mkdir -p "$OUT/pkg"
    (cd "$OUT/pkg" && apt-get download syslog-ng-core 2>/dev/null && dpkg -x syslog-ng-core_*.deb root)
}

# Prints the command that runs syslog-ng, installed or unpacked.
find_syslog_ng() {
    if command -v syslog-ng >/dev/null; then
        command -v syslog-ng
    else
        local unpacked=$OUT/pkg/root
        local modules=("$unpacked"/usr/lib/syslog-ng/[0-9]*)
        echo "env LD_LIBRARY_PATH=$unpacked/usr/lib/syslog-ng $unpacked/usr/sbin/syslog-ng --module-path=${modules[0]}"
    fi
}

build_tools() {
    mkdir -p "$BIN"
    local flags=(-O2 -Wall -Wextra -Werror)
    cc "${flags[@]}" -pthread -o "$BIN/sender" "$AUX/sender.c"
    cc "${flags[@]}" -o "$BIN/floor" "$AUX/floor.c"
    cc "${flags[@]}" -o "$BIN/check" "$AUX/check.c"
    cc "${flags[@]}" -o "$BIN/xwatch" "$AUX/xwatch.c" -lX11 -lXdamage
}

# Builds the program under test, Release, in a build folder of the benchmark's own; prints its path, or
# nothing when it does not build (the run then measures everything else).
build_kelvane() {
    local dir=$ROOT/build-bench
    if cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Release >"$OUT/build.log" 2>&1 &&
        cmake --build "$dir" --target kelvane -j "$(nproc)" >>"$OUT/build.log" 2>&1; then
        echo "$dir/kelvane"
    else
        echo "bench/compare: Kelvane does not build (see bench/out/build.log); measuring the others" >&2
    fi
}

# An Xvfb of our own, with no window manager; X goes through its socket in /tmp, so it serves this
# namespace as well as any other. The display number is picked at random far above the ones test suites
# take first (the lowest free one): a suite's server coming and going on "our" number would take the
# socket with it.
start_display() {
    local number
    for _ in $(seq 1 20); do
        number=$((300 + RANDOM % 600))
        [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ] && continue
        Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >"$OUT/xvfb.log" 2>&1 &
        XVFB_PID=$!
        PIDS+=("$XVFB_PID")
        export DISPLAY=":$number"
        if wait_for 20 xdpyinfo; then
            return 0
        fi
        stop_pid "$XVFB_PID"
    done
    die "Xvfb did not start: $(cat "$OUT/xvfb.log")"
}

# Dies when our display's socket has gone (something removed it), rather than measuring a stranger's server.
check_display() {
    { [ -S "/tmp/.X11-unix/X${DISPLAY#:}" ] && kill -0 "$XVFB_PID" 2>/dev/null; } ||
        die "the display $DISPLAY has gone (its socket in /tmp/.X11-unix was removed); run again"
}
