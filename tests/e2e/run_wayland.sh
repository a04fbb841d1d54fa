#!/usr/bin/env bash
# Runs the program given as $@ in a Wayland-only session: a private headless weston (1280 x
# 1024, CPU renderer, its screenshot protocol on), WAYLAND_DISPLAY naming it, no DISPLAY and no
# QT_QPA_PLATFORM, so that Qt finds its platform as on a Wayland desktop. Exits 77 (CTest:
# skipped) when weston is not installed (scripts/deps.sh test installs it) or cannot start here.
set -uo pipefail
for tool in weston weston-screenshooter; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "wayland e2e: $tool is not installed; skipped" >&2
    exit 77
  fi
done
runtime=$(mktemp -d)
chmod 700 "$runtime"
socket=umbrixwin-e2e
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --use-pixman --debug --no-config \
  --socket="$socket" --width=1280 --height=1024 --idle-time=0 >"$runtime/weston.log" 2>&1 &
weston=$!
trap 'kill "$weston" 2>/dev/null; wait "$weston" 2>/dev/null; rm -rf "$runtime"' EXIT
for _ in $(seq 100); do
  [[ -S $runtime/$socket ]] && break
  kill -0 "$weston" 2>/dev/null || break
  sleep 0.1
done
if [[ ! -S $runtime/$socket ]]; then
  echo "wayland e2e: weston could not start a headless compositor here; skipped. Its log:" >&2
  tail -n 20 "$runtime/weston.log" >&2
  exit 77
fi
env -u DISPLAY -u QT_QPA_PLATFORM -u WAYLAND_SOCKET XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" \
  XDG_SESSION_TYPE=wayland "$@"
