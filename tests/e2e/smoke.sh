#!/usr/bin/env bash
# The package's smoke test closes the program's window while another X server, in a network namespace of
# its own, has the same display number. Abstract sockets belong to a namespace and /tmp/.X11-unix/X<n> to
# the host, so that server replaces the file under the smoke test's own; the close must still reach the
# smoke test's server, and the program end with status 1.
source "$(dirname "$0")/lib.bash"

for tool in xdotool xclip logger python3; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
SMOKE=$(cd "$(dirname "$0")/../.." && pwd)/debian/tests/smoke

# The smoke test starts `kelvane` once its server runs: this one first starts the other server, and waits
# until it has taken the file, then runs the program under test.
mkdir "$WORK/bin" "$WORK/smoke"
cat >"$WORK/bin/kelvane" <<WRAPPER
#!/usr/bin/env bash
set -euo pipefail
# Ended by the program's end at the latest, and by TERM, so that it takes its file away with it.
unshare --net -- setpriv --pdeathsig TERM -- \
    Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$WORK/other.display" >"$WORK/other.log" 2>&1 &
echo \$! >"$WORK/other.pid"
read -r -t 30 number <"$WORK/other.display" || { echo "the other server did not start" >&2; exit 3; }
[ ":\$number" = "\$DISPLAY" ] || { echo "the other server has :\$number, this one \$DISPLAY" >&2; exit 3; }
exec "$KELVANE" "\$@"
WRAPPER
chmod 755 "$WORK/bin/kelvane"
mkfifo "$WORK/other.display"

status=0
PATH=$WORK/bin:$PATH AUTOPKGTEST_TMP=$WORK/smoke "$SMOKE" >"$WORK/smoke.log" 2>&1 || status=$?
[ ! -s "$WORK/other.pid" ] || kill "$(cat "$WORK/other.pid")" 2>/dev/null || true
grep -q 'other server' "$WORK/smoke.log" && fail "$(grep 'other server' "$WORK/smoke.log")"
[ "$status" -eq 0 ] || fail "the smoke test failed with the other server beside it: $(cat "$WORK/smoke.log")"
grep -qx 'smoke: ok' "$WORK/smoke.log" || fail "the smoke test did not finish: $(cat "$WORK/smoke.log")"

echo "smoke: ok"
