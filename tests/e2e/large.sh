#!/usr/bin/env bash
# The byte cases of lines.sh at the end of a log long enough that most of it is packed, read back whole by
# select-all and copy across the packed blocks and the live one.
source "$(dirname "$0")/lib.bash"

FLOOD=$BUILD/flood
LINES=40000 # 5 MB: four packed blocks and the live one

start_display
start_kelvane

"$FLOOD" --rate 50000 $LINES early
send_byte_cases
send_bytes 'last'
total=$((LINES + ${#BYTE_CASES[@]} / 2 + 1))
wait_for_lines $total 60 \
    || fail "expected $total lines, the log has $(wc -l <"$WORK/log"); the kernel dropped $(kernel_drops)"

"$FLOOD" --print $LINES early >"$WORK/expected"
head -n $LINES "$WORK/log" | cmp -s - "$WORK/expected" || fail "the first $LINES lines are not those sent"
check_byte_cases $((LINES + 1))
[ "$(sed -n "${total}p" "$WORK/log")" = "last" ] || fail "the last line is '$(sed -n "${total}p" "$WORK/log")'"
[ "$(wc -l <"$WORK/log")" -eq $total ] || fail "the log has $(wc -l <"$WORK/log") lines, not $total"

echo "large: ok"
