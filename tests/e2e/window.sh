#!/usr/bin/env bash
# The window as a person's desktop sees it: where it is, what it is called, its icon.
source "$(dirname "$0")/lib.bash"

start_display
start_kelvane

geometry=$(xwininfo -id "$WID")
grep -q 'Absolute upper-left X:  10$' <<<"$geometry" || fail "x is not 10: $geometry"
grep -q 'Absolute upper-left Y:  175$' <<<"$geometry" || fail "y is not 175: $geometry"
grep -q 'Width: 331$' <<<"$geometry" || fail "width is not 331: $geometry"
grep -q 'Height: 141$' <<<"$geometry" || fail "height is not 141: $geometry"

properties=$(xprop -id "$WID")
grep -q '^WM_NAME(STRING) = "Kelvane"$' <<<"$properties" || fail "WM_NAME: $properties"
grep -q '^_NET_WM_NAME(UTF8_STRING) = "Kelvane"$' <<<"$properties" || fail "_NET_WM_NAME: $properties"
grep -q '^WM_CLASS(STRING) = "kelvane", "Kelvane"$' <<<"$properties" || fail "WM_CLASS: $properties"
grep -q "^_NET_WM_PID(CARDINAL) = $KELVANE_PID\$" <<<"$properties" || fail "_NET_WM_PID: $properties"
grep -q 'WM_DELETE_WINDOW' <<<"$properties" || fail "WM_PROTOCOLS: $properties"
grep -q '^WM_ICON_NAME(STRING) = "Kelvane"$' <<<"$properties" || fail "WM_ICON_NAME: $properties"
grep -q '^WM_LOCALE_NAME(STRING) = "..*"$' <<<"$properties" || fail "WM_LOCALE_NAME: $properties"
grep -qF "WM_COMMAND(STRING) = { \"$KELVANE\" }" <<<"$properties" || fail "WM_COMMAND: $properties"
grep -q "^WM_CLIENT_MACHINE(STRING) = \"$(hostname)\"\$" <<<"$properties" || fail "WM_CLIENT_MACHINE: $properties"

icons=$("$XPROBE" icon "$WID")
[ "$icons" = "128x128 64x64 32x32 16x16" ] || fail "icon sizes are '$icons'"

echo "window: ok"
