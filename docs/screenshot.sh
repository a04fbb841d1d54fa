#!/usr/bin/env bash
# Takes docs/screenshot.png, the AppStream screenshot: the real clock window on a private Xvfb
# server (no window manager), the screen grabbed with ImageMagick's import and cut to the
# window. Needs a built build/ci/shell/umbrixwin, xvfb-run, xdotool and ImageMagick.
#   docs/screenshot.sh [UMBRIXWIN]
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/ci/shell/umbrixwin}")
out=$PWD/docs/screenshot.png
# shellcheck disable=SC2016  # expanded by the inner shell
xvfb-run -a -n 170 -s "-screen 0 1024x768x24 -nolisten tcp" bash -c '
  set -euo pipefail
  export XDG_CONFIG_HOME=$(mktemp -d) TZ=Europe/Berlin
  "$1" & pid=$!
  trap "kill $pid; rm -rf \"$XDG_CONFIG_HOME\"" EXIT
  wid=$(xdotool search --sync --onlyvisible --name "^UmbrixWin\$" | head -1)
  sleep 2.5  # the first shading lands on the first tick
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  import -window root "$2.full.png"
  convert "$2.full.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -strip "$2"
  rm -f "$2.full.png"
' screenshot "$program" "$out"
identify "$out"
