#!/usr/bin/env bash
# Runs the end-to-end test program given as $1 on a private Xvfb server (1280 x 1024, 24 bits),
# with no window manager. Exits 77 (CTest: skipped) when xvfb-run, xdotool or ImageMagick's
# import is not installed (scripts/deps.sh test installs them).
# With --wm NAME first (openbox, icewm): under that window manager, started before the tests and
# named to them in UMBRIX_E2E_WM; skipped when it or wmctrl is not installed.
set -euo pipefail
if [ "${1:-}" = --inside ]; then
  # Within the Xvfb: the window manager first, up once it answers wmctrl, then the tests.
  # The window manager gets a home of its own: in the user's it would read their settings
  # (~/.config/openbox, ~/.icewm) and write there (openbox empties ~/.cache/openbox/openbox.log,
  # the log of a session it may be running).
  wm=$2
  shift 2
  wm_home=$(mktemp -d)
  HOME=$wm_home XDG_CONFIG_HOME=$wm_home/config XDG_CACHE_HOME=$wm_home/cache \
    XDG_DATA_HOME=$wm_home/data XDG_STATE_HOME=$wm_home/state ICEWM_PRIVCFG=$wm_home/icewm \
    "$wm" >/dev/null 2>&1 &
  wm_pid=$!
  trap 'kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null; rm -rf "$wm_home"' EXIT
  for _ in $(seq 100); do
    wmctrl -m >/dev/null 2>&1 && break
    sleep 0.1
  done
  if ! wmctrl -m >/dev/null 2>&1; then
    echo "e2e: $wm did not start" >&2
    exit 1
  fi
  status=0
  UMBRIX_E2E_WM=$wm "$@" || status=$?
  exit "$status"
fi
wm=""
if [ "${1:-}" = --wm ]; then
  wm=$2
  shift 2
fi
for tool in xvfb-run xdotool import $wm ${wm:+wmctrl}; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "e2e: $tool is not installed; skipped" >&2
    exit 77
  fi
done
# The search for a free display starts above the usual 99, away from other Xvfb users.
# -noreset: on a desktop other clients keep the X server up, whereas a bare Xvfb resets when
# its last client goes, and a clock started in that moment finds no display (one line, status
# 1), as a test that starts one clock after another would see now and then.
server=(xvfb-run -a -n 150 -s "-screen 0 1280x1024x24 -nolisten tcp -noreset")
if [ -n "$wm" ]; then
  exec "${server[@]}" "$0" --inside "$wm" "$@"
fi
exec "${server[@]}" "$@"
