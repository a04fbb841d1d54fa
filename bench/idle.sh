#!/usr/bin/env bash
# Idle cost of the running clock under Xvfb: CPU time (user + system, all threads) that
# umbrixwin uses over a span of wall time, next to a bare loop (bench/wakeloop) that only wakes
# every 100 ms, run side by side in the same span. Target: under 2x the bare loop. Beside them
# run two copies of bench/qtbaseline, a bare Qt window with a 100 ms timer that does nothing
# (what Qt's event loop alone costs for the same ticks), and one that also repaints a strip
# the size of the band every second (what Qt costs to show the band, with no drawing of ours).
#
#   bench/idle.sh [path/to/umbrixwin] [path/to/wakeloop] [seconds] [path/to/qtbaseline]
#   default: build/release/shell/umbrixwin build/release/bench/wakeloop 60
#            build/release/bench/qtbaseline (left out if absent)
#
# CPU time is read from /proc/PID/task/*/schedstat (nanoseconds on the CPU, per thread); the
# first 3 s after start (start-up, first map update) are not counted.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(realpath "${1:-build/release/shell/umbrixwin}")
loop=$(realpath "${2:-build/release/bench/wakeloop}")
seconds=${3:-60}
qt=$(realpath -m "${4:-build/release/bench/qtbaseline}")

if [[ -z ${UMBRIX_BENCH_IN_XVFB:-} ]]; then
  command -v xvfb-run >/dev/null || { echo "idle.sh: xvfb-run is needed (apt-get install xvfb)" >&2; exit 1; }
  export UMBRIX_BENCH_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$bin" "$loop" "$seconds" "$qt"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work QT_QPA_PLATFORM=xcb

# Nanoseconds on the CPU of all threads of a process.
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{s += $1} END {printf "%.0f\n", s}'; }

"$bin" &
clock=$!
"$loop" $((seconds + 10)) &
bare=$!
pids=("$clock" "$bare")
if [[ -x $qt ]]; then
  "$qt" &
  pids+=($!)
  "$qt" --band &
  pids+=($!)
fi
sleep 3
start=() end=()
for p in "${pids[@]}"; do start+=("$(cpu_ns "$p")"); done
sleep "$seconds"
for p in "${pids[@]}"; do end+=("$(cpu_ns "$p")"); done
kill "${pids[@]}"
wait "${pids[@]}" 2>/dev/null || true
c0=${start[0]} c1=${end[0]} b0=${start[1]} b1=${end[1]}

awk -v s="$seconds" -v c0="$c0" -v c1="$c1" -v b0="$b0" -v b1="$b1" 'BEGIN {
  c = (c1 - c0) / 1e6 * 60 / s; b = (b1 - b0) / 1e6 * 60 / s
  printf "over %d s: umbrixwin %.1f ms CPU per minute, bare 100 ms wake loop %.1f ms per minute, ratio %.2f (target < 2)\n",
    s, c, b, c / b}'
if ((${#pids[@]} > 2)); then
  awk -v s="$seconds" -v q0="${start[2]}" -v q1="${end[2]}" -v r0="${start[3]}" -v r1="${end[3]}" \
    -v b0="$b0" -v b1="$b1" -v c0="$c0" -v c1="$c1" 'BEGIN {
    q = (q1 - q0) / 1e6 * 60 / s; r = (r1 - r0) / 1e6 * 60 / s; b = (b1 - b0) / 1e6 * 60 / s
    c = (c1 - c0) / 1e6 * 60 / s
    printf "bare Qt window with a 100 ms timer: %.1f ms CPU per minute, ratio to the bare loop %.2f\n", q, q / b
    printf "the same, repainting a 640 x 24 strip every second: %.1f ms per minute, ratio %.2f; umbrixwin to it %.2f\n",
      r, r / b, c / r}'
fi
