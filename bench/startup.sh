#!/usr/bin/env bash
# Start-up benchmark of umbrixwin under Xvfb: time from starting the process to its first
# painted frame (median of several runs) and resident memory (VmRSS) one second after start.
# Targets: under 60 ms, under 30 MB.
#
#   bench/startup.sh [path/to/umbrixwin] [runs]     default: build/release/shell/umbrixwin, 9
#
# The program reports its first paint when UMBRIXWIN_TRACE_FIRST_PAINT is set (shell/firstpaint.h);
# the start is taken just before the program is started, so the figure includes the exec.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(realpath "${1:-build/release/shell/umbrixwin}")
runs=${2:-9}

if [[ -z ${UMBRIX_BENCH_IN_XVFB:-} ]]; then
  command -v xvfb-run >/dev/null || { echo "startup.sh: xvfb-run is needed (apt-get install xvfb)" >&2; exit 1; }
  export UMBRIX_BENCH_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$bin" "$runs"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work QT_QPA_PLATFORM=xcb UMBRIXWIN_TRACE_FIRST_PAINT=1

startup_us=()
rss_kb=()
for ((i = 1; i <= runs; i++)); do
  log=$work/run$i.log
  t0=$(date +%s%N)
  "$bin" 2>"$log" &
  pid=$!
  for ((w = 0; w < 1000; w++)); do grep -q '^first-paint ' "$log" && break; sleep 0.01; done
  t1=$(awk '/^first-paint /{print $2; exit}' "$log")
  [[ -n $t1 ]] || { echo "run $i: no first paint within 10 s" >&2; cat "$log" >&2; kill "$pid"; exit 1; }
  sleep 1
  rss=$(awk '/^VmRSS:/{print $2}' "/proc/$pid/status")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  startup_us+=($(((t1 - t0) / 1000)))
  rss_kb+=("$rss")
  awk -v i="$i" -v us="${startup_us[-1]}" -v kb="$rss" \
    'BEGIN {printf "run %d: first paint after %6.1f ms, VmRSS %6.1f MB\n", i, us / 1000, kb / 1024}'
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
awk -v us="$(median "${startup_us[@]}")" -v kb="$(median "${rss_kb[@]}")" -v n="$runs" 'BEGIN {
  printf "median start to first paint: %.1f ms (target < 60 ms), median VmRSS: %.1f MB (target < 30 MB), %d runs\n",
    us / 1000, kb / 1024, n}'
