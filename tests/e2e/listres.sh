#!/usr/bin/env bash
# The real program carries every resource it should, with the exact sizes, as listres reads them from the file;
# and listres refuses, with one clear line, what carries none.
set -euo pipefail

KELVANE=$1
BUILD=$2
LISTRES=$BUILD/listres

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

expected="'MIMS' 1 35 BEOS:APP_SIG
'MIMS' 2 1 BEOS:TYPE
'APPV' 1 680 BEOS:APP_VERSION
'APPF' 1 4 BEOS:APP_FLAGS
'ICON' 101 1024 BEOS:L:STD_ICON
'MICN' 101 256 BEOS:M:STD_ICON
'ICN2' 101 4096 STD_ICON@2x
'ICN4' 101 16384 STD_ICON@4x"

actual=$("$LISTRES" "$KELVANE") || fail "listres $KELVANE failed"
[ "$actual" = "$expected" ] || fail "resources of $KELVANE:
$actual
expected:
$expected"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "not a program" >"$work/text"
for file in "$work/text" "$LISTRES" "$work/missing"; do
    status=0
    "$LISTRES" "$file" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" -eq 1 ] || fail "listres $file exited $status"
    [ ! -s "$work/out" ] || fail "listres $file printed: $(cat "$work/out")"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "listres $file said: $(cat "$work/err")"
    grep -q "^listres: $file: " "$work/err" || fail "listres $file said: $(cat "$work/err")"
done

echo "listres: ok"
