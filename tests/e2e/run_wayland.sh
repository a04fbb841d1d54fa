#!/usr/bin/env bash
# Runs the program given as $@ in a Wayland-only session: a private weston (1280 x 1024, CPU
# renderer, its screenshot protocol on), WAYLAND_DISPLAY naming it, no DISPLAY and no
# QT_QPA_PLATFORM, so that Qt finds its platform as on a Wayland desktop. Weston is headless;
# with --pointer it runs instead as a window of a private Xvfb server, whose pointer and
# keyboard xdotool works and weston passes on (keys while its window has the X focus): UMBRIX_POINTER_DISPLAY names that server (the clock never sees
# it). Exits 77 (CTest: skipped) when a tool is missing (scripts/deps.sh test installs them)
# or weston cannot start here.
set -uo pipefail
skip() {
  echo "wayland e2e: $*; skipped" >&2
  exit 77
}
backend=headless-backend.so
tools=(weston weston-screenshooter)
if [[ ${1:-} == --pointer ]]; then
  shift
  backend=x11-backend.so
  tools+=(xvfb-run xdotool)
  if [[ -z ${UMBRIX_WAYLAND_IN_XVFB:-} ]]; then
    for tool in "${tools[@]}"; do command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"; done
    export UMBRIX_WAYLAND_IN_XVFB=1
    exec xvfb-run -a -n 170 -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" --pointer "$@"
  fi
fi
for tool in "${tools[@]}"; do command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"; done
runtime=$(mktemp -d)
chmod 700 "$runtime"
socket=umbrixwin-e2e
XDG_RUNTIME_DIR=$runtime weston --backend="$backend" --use-pixman --debug --no-config \
  --socket="$socket" --width=1280 --height=1024 --idle-time=0 >"$runtime/weston.log" 2>&1 &
weston=$!
trap 'kill "$weston" 2>/dev/null; wait "$weston" 2>/dev/null; rm -rf "$runtime"' EXIT
for _ in $(seq 100); do
  [[ -S $runtime/$socket ]] && break
  kill -0 "$weston" 2>/dev/null || break
  sleep 0.1
done
if [[ ! -S $runtime/$socket ]]; then
  echo "wayland e2e: weston ($backend) could not start here; skipped. Its log:" >&2
  tail -n 20 "$runtime/weston.log" >&2
  exit 77
fi
pointer=()
if [[ $backend == x11-backend.so ]]; then
  # Weston takes the first motion into its window as the entry and starts its pointer at (0,
  # 0): enter there, so that its pointer and the X server's agree from then on.
  sleep 0.5
  xdotool mousemove 0 0
  sleep 0.2
  xdotool mousemove 1 1 mousemove 0 0
  pointer=(UMBRIX_POINTER_DISPLAY="$DISPLAY")
fi
env -u DISPLAY -u QT_QPA_PLATFORM -u WAYLAND_SOCKET XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" \
  XDG_SESSION_TYPE=wayland "${pointer[@]}" "$@"
