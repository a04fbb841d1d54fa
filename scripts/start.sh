#!/usr/bin/env bash
# Installs what is missing, builds UmbrixWin and starts the clock.
set -euo pipefail
cd "$(dirname "$0")/.."

# Whether the clock will find a display: a Wayland compositor's socket, an X server's (a
# remote X display, as over ssh -X, is taken on trust), or a platform that needs none.
display_found() {
  case ${QT_QPA_PLATFORM:-} in offscreen* | minimal* | vnc* | linuxfb* | eglfs*) return 0 ;; esac
  local wayland=${WAYLAND_DISPLAY:-}
  [[ -z $wayland && ${XDG_SESSION_TYPE:-} == wayland ]] && wayland=wayland-0
  if [[ -n $wayland ]]; then
    [[ $wayland == /* ]] || wayland=${XDG_RUNTIME_DIR:-/nonexistent}/$wayland
    [[ -S $wayland ]] && return 0
  fi
  if [[ -n ${DISPLAY:-} ]]; then
    [[ $DISPLAY =~ ^(unix)?:([0-9]+) ]] || return 0
    [[ -S /tmp/.X11-unix/X${BASH_REMATCH[2]} ]] && return 0
  fi
  return 1
}
# Said before the packages and the build, which would be in vain without a display.
if ! display_found; then
  echo "start.sh: no display to open (DISPLAY='${DISPLAY:-}', WAYLAND_DISPLAY='${WAYLAND_DISPLAY:-}');" \
    "run it in a desktop session, or set DISPLAY or WAYLAND_DISPLAY to a running server" >&2
  exit 1
fi

scripts/deps.sh run
# A build/app already configured (by hand, as README's "Build by hand" does, with the default
# generator) keeps its generator: CMake refuses to change it. A new one is made with Ninja.
generator=(-G Ninja)
[[ -f build/app/CMakeCache.txt ]] && generator=()
cmake -S . -B build/app "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DUMBRIX_TESTS=OFF -DUMBRIX_BENCH=OFF >/dev/null
cmake --build build/app --target umbrixwin
exec build/app/shell/umbrixwin "$@"
