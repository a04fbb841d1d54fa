#!/usr/bin/env bash
# 100 frames of the default picture, 10 minutes apart: one process writing them all
# (umbrixwin-render --from --to --step) against 100 runs of umbrixwin-render one after another,
# for the same instants, on all cores and pinned to four and to one core (taskset). Checks that the
# frames are pixel for pixel the single renders (ImageMagick compare). Target: at least 20x
# faster on 4 or more cores, 5x on one core.
#
#   bench/frames.sh [build folder] [rounds]   default: build/release, 3 (the best round counts)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/release}")
rounds=${2:-3}
render="$build/render/umbrixwin-render"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
from=1782043200  # 2026-06-21T12:00:00Z
step=600
pin=()

separate() {
  for ((k = 0; k < 100; k++)); do
    "${pin[@]}" "$render" --at @$((from + k * step)) -o "$(printf '%s/s-%03d.png' "$work" "$k")"
  done
}
together() { "${pin[@]}" "$render" --from @$from --to @$((from + 99 * step)) --step 10m -o "$work/f-%03d.png"; }

# Best wall time in ms of `rounds` runs of a function.
best() {
  local b=999999999 t0 t1 t
  for ((r = 0; r < rounds; r++)); do
    rm -f "$work"/*.png
    t0=$(date +%s%N)
    "$1"
    t1=$(date +%s%N)
    t=$(((t1 - t0) / 1000000))
    ((t < b)) && b=$t
  done
  echo "$b"
}

report() {
  local s t
  s=$(best separate)
  t=$(best together)
  printf '%-10s 100 runs %6d ms   one process %5d ms   %5.1fx faster\n' "$1" "$s" "$t" "$(echo "$s / $t" | bc -l)"
}

report "$(nproc) cores"
pin=(taskset -c 0-3)
report "4 cores"
pin=(taskset -c 0)
report "1 core"

# The last round of best left only the frames (each round removes every picture first): the
# single renders are made again, and the frames must be them.
separate
differ=0
for ((k = 0; k < 100; k++)); do
  n=$(printf '%03d' "$k")
  d=$(compare -metric AE "$work/s-$n.png" "$work/f-$n.png" null: 2>&1 || true)
  [ "$d" = 0 ] || { echo "frame $k differs from its single render ($d pixels)"; differ=1; }
done
[ "$differ" = 0 ] && echo "all 100 frames are pixel for pixel the single renders"
exit "$differ"
