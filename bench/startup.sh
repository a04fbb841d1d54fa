#!/usr/bin/env bash
# Start-up benchmark of umbrixwin under Xvfb: time from starting the process to its first
# painted frame (median of several runs) and resident memory (VmRSS) one second after start.
# Targets: under 60 ms, under 30 MB. The same is measured, run for run in turn, for
# bench/qtbaseline, a bare Qt window of the same size: the floor that Qt itself sets here.
#
#   bench/startup.sh [path/to/umbrixwin] [runs] [path/to/qtbaseline]
#   default: build/release/shell/umbrixwin 9 build/release/bench/qtbaseline (skipped if absent)
#
# Both programs report their first paint when UMBRIXWIN_TRACE_FIRST_PAINT is set
# (shell/firstpaint.h); the start is taken just before the program is started, so the
# figure includes loading the program and its libraries.
#
# Xvfb runs with -noreset: on a desktop other clients (the window manager, the panel) keep
# the X server up, whereas a bare Xvfb resets whenever its last client goes, and the next
# start would wait out that reset. STARTUP_XVFB_RESET=1 leaves -noreset out, to see that case.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(realpath "${1:-build/release/shell/umbrixwin}")
runs=${2:-9}
baseline=$(realpath -m "${3:-build/release/bench/qtbaseline}")

if [[ -z ${UMBRIX_BENCH_IN_XVFB:-} ]]; then
  command -v xvfb-run >/dev/null || { echo "startup.sh: xvfb-run is needed (apt-get install xvfb)" >&2; exit 1; }
  export UMBRIX_BENCH_IN_XVFB=1
  noreset=-noreset
  [[ -n ${STARTUP_XVFB_RESET:-} ]] && noreset=
  exec xvfb-run -a -s "-screen 0 1280x1024x24 $noreset" "$0" "$bin" "$runs" "$baseline"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work QT_QPA_PLATFORM=xcb UMBRIXWIN_TRACE_FIRST_PAINT=1

# One start of program $1: prints "<microseconds to first paint> <VmRSS kB>".
measure() {
  local log=$work/run.log t0 t1 pid rss
  t0=$(date +%s%N)
  "$1" 2>"$log" &
  pid=$!
  for ((w = 0; w < 1000; w++)); do grep -q '^first-paint ' "$log" && break; sleep 0.01; done
  t1=$(awk '/^first-paint /{print $2; exit}' "$log")
  if [[ -z $t1 ]]; then
    echo "$1: no first paint within 10 s" >&2
    cat "$log" >&2
    kill "$pid"
    exit 1
  fi
  sleep 1
  rss=$(awk '/^VmRSS:/{print $2}' "/proc/$pid/status")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  echo "$(((t1 - t0) / 1000)) $rss"
}

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

clock_us=() clock_kb=() base_us=() base_kb=()
for ((i = 1; i <= runs; i++)); do
  read -r us kb < <(measure "$bin")
  clock_us+=("$us") clock_kb+=("$kb")
  line=$(awk -v i="$i" -v us="$us" -v kb="$kb" 'BEGIN {printf "run %d: umbrixwin %6.1f ms %5.1f MB", i, us / 1000, kb / 1024}')
  if [[ -x $baseline ]]; then
    read -r us kb < <(measure "$baseline")
    base_us+=("$us") base_kb+=("$kb")
    line+=$(awk -v us="$us" -v kb="$kb" 'BEGIN {printf "   bare Qt window %6.1f ms %5.1f MB", us / 1000, kb / 1024}')
  fi
  echo "$line"
done

awk -v us="$(median "${clock_us[@]}")" -v kb="$(median "${clock_kb[@]}")" -v n="$runs" 'BEGIN {
  printf "umbrixwin median: start to first paint %.1f ms (target < 60 ms), VmRSS %.1f MB (target < 30 MB), %d runs\n",
    us / 1000, kb / 1024, n}'
if ((${#base_us[@]} > 0)); then
  awk -v us="$(median "${base_us[@]}")" -v kb="$(median "${base_kb[@]}")" 'BEGIN {
    printf "bare Qt window median: start to first paint %.1f ms, VmRSS %.1f MB\n", us / 1000, kb / 1024}'
fi
