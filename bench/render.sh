#!/usr/bin/env bash
# Whole-process benchmark of umbrixwin-render: exec, drawing and writing one PNG, exit.
# Target: a 640 x 320 map picture in under 20 ms. Also times the default picture with the
# time band (which needs an application object for its fonts) and a PBM of the map raster.
#
#   bench/render.sh [path/to/umbrixwin-render] [runs]   default: build/release/render/umbrixwin-render, 30
#
# Uses hyperfine when it is installed, else a loop timed with date +%s%N (median and best).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(realpath "${1:-build/release/render/umbrixwin-render}")
runs=${2:-30}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
at=@1782043200  # 2026-06-21T12:00:00Z

cases=(
  "640x320 map PNG|--at $at --size 640x320 --no-time -o $work/map.png"
  "default picture with band PNG|--at $at -o $work/band.png"
  "map raster PBM|--at $at -o $work/map.pbm"
)

if command -v hyperfine >/dev/null; then
  args=()
  for c in "${cases[@]}"; do args+=(-n "${c%%|*}" "$bin ${c#*|}"); done
  exec hyperfine -N --warmup 3 --runs "$runs" "${args[@]}"
fi

for c in "${cases[@]}"; do
  name=${c%%|*}
  read -r -a opts <<<"${c#*|}"
  "$bin" "${opts[@]}"  # warm the page cache
  times=()
  for ((i = 0; i < runs; i++)); do
    t0=$(date +%s%N)
    "$bin" "${opts[@]}"
    t1=$(date +%s%N)
    times+=($(((t1 - t0) / 1000)))
  done
  sorted=($(printf '%s\n' "${times[@]}" | sort -n))
  median=${sorted[$((runs / 2))]}
  printf '%-32s median %6.1f ms   best %6.1f ms   (%d runs)\n' "$name" \
    "$(echo "$median / 1000" | bc -l)" "$(echo "${sorted[0]} / 1000" | bc -l)" "$runs"
done
