#!/usr/bin/env bash
# umbrixwin ($1) with no display to open: no server named, and one named that is not running.
# Each must end with a non-zero status and one line on the standard error stream.
set -uo pipefail
program=$1
fail=0
check() {
  local name=$1
  shift
  local err rc lines
  err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR \
    XDG_CONFIG_HOME="$(mktemp -d)" "$@" timeout 20 "$program" 2>&1 >/dev/null)
  rc=$?
  lines=$(printf '%s' "$err" | grep -c '')
  if [[ $rc -eq 0 || $rc -eq 124 || $lines -ne 1 ]]; then
    echo "$name: want a non-zero status and one line; got status $rc and $lines lines:" >&2
    printf '%s\n' "$err" >&2
    fail=1
  else
    echo "$name: status $rc, \"$err\""
  fi
}
check "no display named"
check "no server at DISPLAY" DISPLAY=:987
check "no compositor at WAYLAND_DISPLAY" QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=umbrixwin-none
exit $fail
