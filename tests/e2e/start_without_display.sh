#!/usr/bin/env bash
# scripts/start.sh ($1) with no display: status 1 and one line saying so, before the package
# check and the build (which would print more and take far longer).
set -uo pipefail
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE \
  timeout 15 "$1" 2>&1 </dev/null)
rc=$?
echo "status $rc: $out"
[[ $rc -eq 1 && $(printf '%s' "$out" | grep -c '') -eq 1 && $out == "start.sh: no display to open"* ]]
