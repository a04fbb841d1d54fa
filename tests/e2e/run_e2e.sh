#!/usr/bin/env bash
# Runs the end-to-end test program given as $1 on a private Xvfb server (1280 x 1024, 24 bits),
# with no window manager. Exits 77 (CTest: skipped) when xvfb-run, xdotool or ImageMagick's
# import is not installed (scripts/deps.sh test installs them).
set -euo pipefail
for tool in xvfb-run xdotool import; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "e2e: $tool is not installed; skipped" >&2
    exit 77
  fi
done
# The search for a free display starts above the usual 99, away from other Xvfb users.
# -noreset: on a desktop other clients keep the X server up, whereas a bare Xvfb resets when
# its last client goes, and a clock started in that moment finds no display (one line, status
# 1), as a test that starts one clock after another would see now and then.
exec xvfb-run -a -n 150 -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" "$@"
