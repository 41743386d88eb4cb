#!/usr/bin/env bash
# Many programs pasting one large selection at once, as a person's clipboard tools and terminals may: every
# one gets the whole text, byte for byte, and the program's memory grows by no more than twice the
# selection, however many ask (it reads each chunk from the log's own storage, packed blocks and all).
source "$(dirname "$0")/lib.bash"

FLOOD=$BUILD/flood
CLIENTS=10
LINES=88000 # 11 MiB of 130-byte lines

start_display
start_kelvane

"$FLOOD" --length 129 --rate 50000 $LINES paste
"$FLOOD" --print --length 129 $LINES paste >"$WORK/expected"
wait_for_lines $LINES 60 \
    || fail "the log has $(wc -l <"$WORK/log") of the $LINES lines sent; the kernel dropped $(kernel_drops)"
cmp -s "$WORK/log" "$WORK/expected" || fail "the log copied is not the lines sent"

# Select-all has made the whole log PRIMARY. From here on the peak counts only what the pastes take.
size=$(stat -c %s "$WORK/expected")
echo 5 >/proc/$KELVANE_PID/clear_refs
before=$(awk '/^VmRSS/ { print $2 * 1024 }' /proc/$KELVANE_PID/status)
pids=()
for i in $(seq 1 $CLIENTS); do
    timeout 60 xclip -o -selection primary >"$WORK/paste.$i" &
    pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || fail "a paste failed or took over 60 s"; done
peak=$(awk '/^VmHWM/ { print $2 * 1024 }' /proc/$KELVANE_PID/status)

for i in $(seq 1 $CLIENTS); do
    cmp -s "$WORK/paste.$i" "$WORK/expected" || fail "paste $i is not the selection: $(stat -c %s "$WORK/paste.$i") bytes"
done
grown=$((peak - before))
[ "$grown" -le $((2 * size)) ] || fail "$CLIENTS pastes of $size bytes raised the peak memory by $grown bytes"

echo "selections: ok ($CLIENTS pastes of $size bytes, peak memory up by $grown bytes)"
