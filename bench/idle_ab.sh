#!/usr/bin/env bash
# Idle cost of several clocks run side by side under one Xvfb: CPU time (user + system, all
# threads) per minute of each, over the same span of wall time, so that two builds (with and
# without a mechanism) are compared in one run on an equally loaded machine.
#
#   bench/idle_ab.sh SECONDS PROGRAM [PROGRAM ...]   each PROGRAM a path, optionally with
#                                                     arguments in one quoted word
#
# Each program gets a profile folder of its own; the first 3 s after start are not counted.
set -euo pipefail
seconds=${1:?seconds}
shift
if [[ -z ${UMBRIX_BENCH_IN_XVFB:-} ]]; then
  command -v xvfb-run >/dev/null || { echo "idle_ab.sh: xvfb-run is needed (apt-get install xvfb)" >&2; exit 1; }
  export UMBRIX_BENCH_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 2560x1600x24" "$0" "$seconds" "$@"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=xcb

cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{s += $1} END {printf "%.0f\n", s}'; }

pids=()
i=0
for program in "$@"; do
  mkdir -p "$work/$i"
  # shellcheck disable=SC2086
  XDG_CONFIG_HOME=$work/$i $program &
  pids+=($!)
  i=$((i + 1))
done
sleep 3
start=()
for p in "${pids[@]}"; do start+=("$(cpu_ns "$p")"); done
sleep "$seconds"
i=0
for p in "${pids[@]}"; do
  end=$(cpu_ns "$p")
  awk -v s="$seconds" -v a="${start[$i]}" -v b="$end" -v name="${*:$((i + 1)):1}" \
    'BEGIN {printf "%8.1f ms CPU per minute  %s\n", (b - a) / 1e6 * 60 / s, name}'
  i=$((i + 1))
done
kill "${pids[@]}"
wait "${pids[@]}" 2>/dev/null || true
