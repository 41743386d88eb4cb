#!/usr/bin/env bash
# Other X clients cannot wear the program down through its selections. A flood of TARGETS requests, sent as
# fast as the server takes them, leaves its memory where it was and the log showing new lines as they come,
# and a close still ends it at once; ten readers of a large selection all get it whole while the log goes
# on showing new lines. What was measured is printed; the bounds checked only catch a hang or a runaway.
source "$(dirname "$0")/lib.bash"

FLOOD=$BUILD/flood
SELFLOOD=$BUILD/selflood
LINES=300000 # 39 MB of 130-byte lines: a selection the readers take a while over
READERS=10
MOST_GROWTH_MB=100
# The sanitizers' own bookkeeping (freed memory held back, shadow memory) grows with any traffic.
grep -qE '^KELVANE_SANITIZE:STRING=.+' "$BUILD/CMakeCache.txt" && MOST_GROWTH_MB=600
LONGEST_GAP_MS=1000

start_display
start_kelvane

"$FLOOD" --length 129 --rate 100000 $LINES big
wait_for_lines $LINES 120 \
    || fail "the log has $(wc -l <"$WORK/log") of the $LINES lines sent; the kernel dropped $(kernel_drops)"
# Select-all has made the whole log PRIMARY.
size=$(stat -c %s "$WORK/log")

# A line every 5 ms from here on: the window has something new to show every frame.
"$FLOOD" --rate 200 1000000 tick 2>/dev/null &
PIDS+=($!)

read -r width height < <(xwininfo -id "$WID" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
# Watches the left of the log (the lines' numbers) for $1 seconds in the background.
watch_frames() {
    "$XPROBE" frames "$WID" "$1" 0 0 $((width / 2)) $((height - 20)) >"$WORK/frames" &
    FRAMES_PID=$!
}
# Waits for the watch to end; GAP is the longest the log went without a new frame, in ms.
wait_for_frames() {
    wait "$FRAMES_PID" || fail "the window could not be watched: $(cat "$WORK/frames")"
    GAP=$(sed -n 's/.*longest_gap_ms=//p' "$WORK/frames")
}
rss_mb() { awk '/^VmRSS/ { print int($2 / 1024) }' /proc/$KELVANE_PID/status; }
peak_mb() { awk '/^VmHWM/ { print int($2 / 1024) }' /proc/$KELVANE_PID/status; }

# The flood, watched as it goes: a program that grows without end is stopped before it takes the machine.
echo 5 >/proc/$KELVANE_PID/clear_refs
before=$(rss_mb)
watch_frames 5
"$SELFLOOD" targets PRIMARY 5 >"$WORK/flood.out" &
flooder=$!
PIDS+=("$flooder")
until grep -q '^asked=' "$WORK/flood.out"; do
    kill -0 "$flooder" 2>/dev/null || fail "the flood did not run: $(cat "$WORK/flood.out")"
    kill -0 "$KELVANE_PID" 2>/dev/null || fail "the program died under a flood of requests"
    [ $(($(rss_mb) - before)) -le $MOST_GROWTH_MB ] \
        || fail "a flood of requests took the program from $before MB to $(rss_mb) MB"
    sleep 0.1
done
wait_for_frames
grown=$(($(peak_mb) - before))
[ "$grown" -le $MOST_GROWTH_MB ] || fail "a flood of requests raised the peak memory by $grown MB"
[ "$GAP" -le $LONGEST_GAP_MS ] || fail "under a flood of requests the log went $GAP ms without a frame"
echo "requests: a flood of $(sed -n 's/^asked=\([0-9]*\).*/\1/p' "$WORK/flood.out") TARGETS requests: peak" \
    "memory up by $grown MB, longest wait for a frame $GAP ms"
# The flooder stays, reading, while what it asked is still being answered.
pasted=$(timeout 60 xclip -o -selection primary | wc -c) || true
[ "$pasted" -eq "$size" ] || fail "after the flood a paste got $pasted bytes of the $size selected"
kill $flooder

watch_frames 3
started=$(date +%s%N)
"$SELFLOOD" read PRIMARY $READERS >"$WORK/readers" || fail "the readers did not finish: $(cat "$WORK/readers")"
took=$((($(date +%s%N) - started) / 1000000))
wait_for_frames
[ "$(grep -cx "$size" "$WORK/readers")" -eq $READERS ] \
    || fail "of $READERS readers of $size bytes, these got: $(tr '\n' ' ' <"$WORK/readers")"
[ "$GAP" -le $LONGEST_GAP_MS ] || fail "while $READERS readers were served the log went $GAP ms without a frame"
echo "requests: $READERS readers of $size bytes took $took ms; longest wait for a frame $GAP ms"

"$SELFLOOD" targets PRIMARY 60 >"$WORK/flood.out" &
PIDS+=($!)
wait_for 20 grep -q flooding "$WORK/flood.out" || fail "the second flood never got an answer"
closed=$(date +%s%N)
"$XPROBE" close "$WID"
wait_for_exit 3 || fail "the program did not end within 3 s of its window's close under a flood of requests"
ended=$((($(date +%s%N) - closed) / 1000000))
[ "$EXIT_STATUS" -eq 1 ] || fail "exit status $EXIT_STATUS after a close under a flood of requests, not 1"
echo "requests: closed under a flood of requests, the program ended $ended ms later"
if grep -qiE 'sanitizer|runtime error|terminate|abort' "$WORK/kelvane.err"; then fail "it went wrong on the way"; fi

echo "requests: ok"
