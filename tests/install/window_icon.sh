#!/usr/bin/env bash
# The clock's window carries its icon for the X11 window manager: _NET_WM_ICON holds the icon
# at each hicolor size up to 128 (Qt leaves out larger ones, which would not fit one X request).
# Its WM_CLASS is "umbrixwin", "UmbrixWin": the name of its desktop entry (umbrixwin.desktop),
# by which taskbars find that entry and window rules find the clock.
# Runs the real umbrixwin on a private Xvfb server; exits 77 (CTest: skipped) without the tools.
#   window_icon.sh UMBRIXWIN
set -euo pipefail
for tool in xvfb-run xdotool xprop; do
  command -v "$tool" >/dev/null 2>&1 || { echo "window_icon: $tool is not installed; skipped" >&2; exit 77; }
done
# shellcheck disable=SC2016  # expanded by the inner shell
exec xvfb-run -a -n 180 -s "-screen 0 1024x768x24 -nolisten tcp" bash -c '
  set -euo pipefail
  export XDG_CONFIG_HOME=$(mktemp -d)
  # On the private server whatever session the tests run in: no Wayland, and X11 asked for.
  env -u WAYLAND_DISPLAY -u WAYLAND_SOCKET QT_QPA_PLATFORM=xcb "$1" & pid=$!
  trap "kill $pid; rm -rf \"$XDG_CONFIG_HOME\"" EXIT
  wid=$(timeout 30 xdotool search --sync --onlyvisible --name "^UmbrixWin\$" | head -1)
  icons=$(xprop -id "$wid" _NET_WM_ICON | grep -o "Icon ([0-9]* x [0-9]*)" | tr "\n" " ")
  echo "_NET_WM_ICON: $icons"
  for size in 16 22 24 32 48 64 128; do
    [[ $icons == *"Icon ($size x $size)"* ]] || { echo "FAIL: no $size x $size icon in _NET_WM_ICON" >&2; exit 1; }
  done
  class=$(xprop -id "$wid" WM_CLASS)
  echo "$class"
  [[ $class == "WM_CLASS(STRING) = \"umbrixwin\", \"UmbrixWin\"" ]] || { echo "FAIL: $class" >&2; exit 1; }
' window_icon "$1"
