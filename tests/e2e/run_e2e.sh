#!/usr/bin/env bash
# Runs the end-to-end test program given as $1 on a private Xvfb server (1280 x 1024, 24 bits),
# with no window manager. Exits 77 (CTest: skipped) when xvfb-run, xdotool or ImageMagick's
# import is not installed (scripts/deps.sh test installs them).
# With --wm NAME first (openbox, icewm): under that window manager, started before the tests and
# named to them in UMBRIX_E2E_WM; skipped when it, wmctrl or x11-utils' xmessage and xprop is not
# installed.
set -euo pipefail
if [ "${1:-}" = --inside ]; then
  # Within the Xvfb: the window manager first, up once it answers wmctrl and has taken on a
  # probe window, then the tests.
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
  # Answering wmctrl is not yet handling requests: openbox 3.6 names itself before it loads
  # its settings, and the events it reads meanwhile (a client's map request among them) wait
  # unhandled until another event reaches it; a window mapped then stays unmapped. So a probe
  # window is mapped and the root window's UMBRIX_E2E_WAKE property changed until the window
  # manager has taken the probe on (WM_STATE on it); the tests start after the probe is gone.
  xmessage -name umbrix-e2e-probe -geometry +0+0 probe >/dev/null 2>&1 &
  probe_pid=$!
  # (A window manager ended by the signal must not turn the tests' status into its own.)
  trap 'kill "$probe_pid" "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null || true; rm -rf "$wm_home"' EXIT
  managed=""
  for _ in $(seq 100); do
    for w in $(xdotool search --classname '^umbrix-e2e-probe$' 2>/dev/null); do
      xprop -id "$w" WM_STATE 2>/dev/null | grep -q 'window state: Normal' && managed=yes
    done
    [ -n "$managed" ] && break
    xprop -root -f UMBRIX_E2E_WAKE 32c -set UMBRIX_E2E_WAKE "$SECONDS"
    sleep 0.1
  done
  kill "$probe_pid" 2>/dev/null || true
  wait "$probe_pid" 2>/dev/null || true
  xprop -root -remove UMBRIX_E2E_WAKE || true
  if [ -z "$managed" ]; then
    echo "e2e: $wm did not take on a window within 10 s" >&2
    exit 1
  fi
  for _ in $(seq 100); do
    [ -z "$(xdotool search --classname '^umbrix-e2e-probe$' 2>/dev/null)" ] && break
    sleep 0.1
  done
  status=0
  UMBRIX_E2E_WM=$wm "$@" || status=$?
  exit "$status"
fi
wm=""
if [ "${1:-}" = --wm ]; then
  wm=$2
  shift 2
fi
for tool in xvfb-run xdotool import $wm ${wm:+wmctrl xmessage xprop}; do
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
