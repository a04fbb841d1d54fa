#!/usr/bin/env bash
# umbrixwin ($1) where the window system cannot be had: no display named, one named that is not
# running, a platform plugin that does not exist, is not installed or finds no screen, an X
# server that refuses the connection, an X screen Qt cannot draw on or too little memory to draw
# the window, no thread to be had, and an X server or a Wayland compositor that goes away while
# the clock runs.
# Each must end with status 1 (not Qt's abort, 134) and exactly one line on the standard error
# stream, which names what failed and what to do. The X server cases need Xvfb and xauth, the
# lost compositor weston; each is skipped with a message without them.
set -uo pipefail
program=$(realpath "$1")
work=$(mktemp -d)
xvfb= xvfb8= xvfbbig= weston=
cleanup() {
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
  [[ -n $xvfb8 ]] && kill "$xvfb8" 2>/dev/null
  [[ -n $xvfbbig ]] && kill "$xvfbbig" 2>/dev/null
  [[ -n $weston ]] && kill "$weston" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/runtime"
fail=0

# start_xvfb NAME [ARG ...]: an Xvfb with the ARGs in the background, its process id in the
# variable NAME (which cleanup kills) and its standard error in $work/NAME.log; started_display
# is its display (":N") once it has written its number, or ":" when it has not within 10 s.
# -noreset: the refused clients must not leave the server resetting when the next one comes.
start_xvfb() {
  local name=$1
  shift
  exec 3>"$work/$name.no"
  Xvfb -displayfd 3 -nolisten tcp -noreset "$@" 2>"$work/$name.log" &
  printf -v "$name" %s "$!"
  exec 3>&-
  for _ in $(seq 100); do
    [[ -s $work/$name.no ]] && break
    sleep 0.1
  done
  started_display=:$(head -n1 "$work/$name.no")
}

# check NAME WANT [VAR=VALUE ...] [-- PROGRAM]: runs the program with only the given display
# variables and fails unless it exits 1 with one line on standard error that contains WANT.
check() {
  local name=$1 want=$2 err rc lines
  shift 2
  local prog=$program vars=()
  while [[ $# -gt 0 ]]; do
    if [[ $1 == -- ]]; then
      prog=$2
      shift 2
    else
      vars+=("$1")
      shift
    fi
  done
  err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM -u XAUTHORITY \
    -u XDG_SESSION_TYPE XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" "${vars[@]}" \
    timeout 20 "$prog" 2>&1 >/dev/null)
  rc=$?
  report "$name" "$want" "$rc" "$err"
}

# lost SERVER_PID NAME WANT VAR=VALUE ...: starts the clock with the given variables, waits for
# its first paint, ends the server and checks what the clock then says, its first-paint line
# (UMBRIXWIN_TRACE_FIRST_PAINT, the sign that it is up) left out.
lost() {
  local server=$1 name=$2 want=$3 clock rc
  shift 3
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$work/runtime" \
    XDG_CONFIG_HOME="$work/config" UMBRIXWIN_TRACE_FIRST_PAINT=1 "$@" "$program" 2>"$work/lost.err" &
  clock=$!
  for _ in $(seq 300); do
    grep -q '^first-paint ' "$work/lost.err" && break
    sleep 0.1
  done
  if ! grep -q '^first-paint ' "$work/lost.err"; then
    echo "FAIL $name: the clock did not paint within 30 s" >&2
    fail=1
  fi
  kill "$server"
  wait "$server" 2>/dev/null
  for _ in $(seq 100); do
    kill -0 "$clock" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$clock" 2>/dev/null
  wait "$clock"
  rc=$?
  report "$name" "$want" "$rc" "$(grep -v '^first-paint ' "$work/lost.err")"
}

report() {
  local name=$1 want=$2 rc=$3 err=$4 lines
  lines=$(printf '%s' "$err" | grep -c '')
  if [[ $rc -ne 1 || $lines -ne 1 || $err != "umbrixwin: "*"$want"* ]]; then
    echo "FAIL $name: want status 1 and one line \"umbrixwin: ...$want...\"; got status $rc and $lines lines:" >&2
    printf '%s\n' "$err" >&2
    fail=1
  else
    echo "ok   $name: $err"
  fi
}

check "no display named" "no display; set DISPLAY or WAYLAND_DISPLAY"
# A Wayland session's type (or an empty WAYLAND_DISPLAY) has Qt try Wayland and then X11, with
# neither display named: still no display, not a plugin to choose.
check "no display named, Wayland session" "no display; set DISPLAY or WAYLAND_DISPLAY" XDG_SESSION_TYPE=wayland
check "no display named, empty WAYLAND_DISPLAY" "no display; set DISPLAY or WAYLAND_DISPLAY" WAYLAND_DISPLAY=
check "no server at DISPLAY" "no X display at :987" DISPLAY=:987
check "X11 asked for, no DISPLAY" "no X display named" QT_QPA_PLATFORM=xcb WAYLAND_DISPLAY=wayland-0
check "no compositor at WAYLAND_DISPLAY" "no Wayland compositor at umbrixwin-none" \
  QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=umbrixwin-none
# X11 named as well as a Wayland compositor that is not there: X11 was not tried, so the line is
# about Wayland alone; in a Wayland session Qt tries both, and the line names what it tried.
check "no compositor at WAYLAND_DISPLAY, DISPLAY set" \
  "no Wayland compositor at umbrixwin-none; check WAYLAND_DISPLAY and XDG_RUNTIME_DIR" \
  QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=umbrixwin-none DISPLAY=:987
# ... the compositor unnamed is libwayland's default, and Qt's other Wayland plugins are Wayland.
check "Wayland asked for, DISPLAY set, no WAYLAND_DISPLAY" \
  "no Wayland compositor at wayland-0; check WAYLAND_DISPLAY" QT_QPA_PLATFORM=wayland DISPLAY=:987
check "the wayland-egl plugin, no compositor" "no Wayland compositor at umbrixwin-none; check WAYLAND_DISPLAY" \
  QT_QPA_PLATFORM=wayland-egl WAYLAND_DISPLAY=umbrixwin-none
check "Wayland session, no server at either display" \
  "no X display at :987 and no Wayland compositor at umbrixwin-none; check DISPLAY and WAYLAND_DISPLAY" \
  XDG_SESSION_TYPE=wayland DISPLAY=:987 WAYLAND_DISPLAY=umbrixwin-none
check "Wayland session, no server at DISPLAY" "no X display at :987; check DISPLAY" \
  XDG_SESSION_TYPE=wayland DISPLAY=:987
check "platform plugin that does not exist" 'no Qt platform plugin "bogus"' QT_QPA_PLATFORM=bogus
# The frame buffer plugin where no frame buffer may be opened: it starts, with no screen.
if [[ -r /dev/fb0 && -w /dev/fb0 ]]; then
  echo "skip the plugin without a screen: this machine has a frame buffer"
else
  check "platform plugin without a screen" 'platform plugin "linuxfb" found no screen' QT_QPA_PLATFORM=linuxfb
fi

# A Qt whose plugin folder has only the X11 plugin, as on a system without qt6-wayland: a
# copy of the program beside a qt.conf that points Qt at that folder.
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
mkdir -p "$work/nowayland/plugins/platforms"
cp "$program" "$work/nowayland/umbrixwin"
ln -s "$plugins/platforms/libqxcb.so" "$work/nowayland/plugins/platforms/"
printf '[Paths]\nPlugins=%s\n' "$work/nowayland/plugins" >"$work/nowayland/qt.conf"
check "Wayland session without the Wayland plugin" "install qt6-wayland" \
  WAYLAND_DISPLAY=wayland-0 -- "$work/nowayland/umbrixwin"
check "Wayland plugin asked for but missing" "install qt6-wayland" \
  QT_QPA_PLATFORM=wayland -- "$work/nowayland/umbrixwin"
# ... and one with only the Wayland plugins: the X11 plugin is in libqt6gui6.
mkdir -p "$work/nox11/plugins/platforms"
cp "$program" "$work/nox11/umbrixwin"
for plugin in "$plugins"/platforms/libqwayland-*.so; do
  [[ -e $plugin ]] && ln -s "$plugin" "$work/nox11/plugins/platforms/"
done
printf '[Paths]\nPlugins=%s\n' "$work/nox11/plugins" >"$work/nox11/qt.conf"
check "X11 session without the X11 plugin" "the X11 platform plugin is missing; install libqt6gui6" \
  DISPLAY=:987 -- "$work/nox11/umbrixwin"

# A compositor that goes while the clock runs (Qt's Wayland plugin reports it from two threads).
if command -v weston >/dev/null; then
  XDG_RUNTIME_DIR="$work/runtime" weston --backend=headless-backend.so --no-config --socket=gone \
    --idle-time=0 >"$work/weston.log" 2>&1 &
  weston=$!
  for _ in $(seq 100); do
    [[ -S $work/runtime/gone ]] && break
    sleep 0.1
  done
  lost "$weston" "Wayland compositor gone while running" \
    "lost the connection to the Wayland compositor at gone" WAYLAND_DISPLAY=gone
  weston=
else
  echo "skip the lost compositor: weston is not installed (scripts/deps.sh test installs it)"
fi

# An X server that admits only the holders of its cookie, as the user's server does for a
# program run with sudo.
if ! command -v Xvfb >/dev/null || ! command -v xauth >/dev/null; then
  echo "skip X server cases: Xvfb or xauth is not installed (scripts/deps.sh test installs them)"
  exit $fail
fi
touch "$work/good" "$work/wrong"
start_xvfb xvfb -auth "$work/good" -screen 0 1024x768x24
display=$started_display
if [[ $display == : ]]; then
  echo "FAIL Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
xauth -q -f "$work/good" add "$display" . "$(mcookie)"
xauth -q -f "$work/wrong" add "$display" . "$(mcookie)"
# The server's reason, as Xlib writes it before Qt's own warning, is quoted whole.
check "X server refusing: no XAUTHORITY file" \
  "refused the connection (Authorization required, but no authorization protocol specified); check" \
  DISPLAY="$display" XAUTHORITY="$work/missing" HOME="$work"
check "X server refusing: wrong cookie" "refused the connection (Invalid MIT-MAGIC-COOKIE-1 key); check" \
  DISPLAY="$display" XAUTHORITY="$work/wrong"

# A screen 8 bits deep (as "vncserver -depth 8" gives): Qt has no image format for it, and the
# window would stay black, with Qt's painter warnings at every paint.
start_xvfb xvfb8 -screen 0 640x480x8
check "X screen 8 bits deep" "is 8 bits deep, which Qt cannot draw on" DISPLAY="$started_display"
kill "$xvfb8"
wait "$xvfb8" 2>/dev/null
xvfb8=

# A screen Qt draws on (24 bits) with too little memory for the window's picture: a 7680 x 4300
# window under a limit 64 MiB above the peak of a clock of the default size, where its 132 MB
# picture cannot be had. The line names the memory, not the screen's depth. Qt's own warning
# about the picture it could not map comes first and is left out. One arena: each thread's own
# would reserve 64 MiB of address space and move the peak. A sanitizer's shadow memory does not
# fit in any such limit.
if ldd "$program" | grep -q 'libasan\|libtsan'; then
  echo "skip too little memory for the window: a sanitizer build"
else
  start_xvfb xvfbbig -screen 0 7680x4320x24
  big=$started_display
  env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" \
    DISPLAY="$big" MALLOC_ARENA_MAX=1 UMBRIXWIN_TRACE_FIRST_PAINT=1 "$program" 2>"$work/small.err" &
  clock=$!
  for _ in $(seq 300); do
    grep -q '^first-paint ' "$work/small.err" && break
    sleep 0.1
  done
  peak=$(awk '/^VmPeak:/ {print $2}' "/proc/$clock/status")
  kill "$clock"
  wait "$clock" 2>/dev/null
  mkdir -p "$work/bigconfig"
  printf '[UmbrixWin]\nX=0\nY=0\nW=7680\nH=4300\n' >"$work/bigconfig/UmbrixWin.ini"
  err=$(
    ulimit -v $((peak + 65536))
    env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$work/runtime" \
      XDG_CONFIG_HOME="$work/bigconfig" DISPLAY="$big" MALLOC_ARENA_MAX=1 timeout 20 "$program" 2>&1 >/dev/null
  )
  rc=$?
  report "too little memory for the window" "not enough memory to draw the window on the display $big; raise" \
    "$rc" "$(printf '%s\n' "$err" | grep -v '^qt\.qpa\.xcb: failed to mmap segment')"
  kill "$xvfbbig"
  wait "$xvfbbig" 2>/dev/null
  xvfbbig=
fi

# No thread to be had: Qt's X event reader cannot start, and Qt would wait for it for ever. The
# process limit holds for root only through another user, who must reach the program and the cookie.
# That user has no process of its own anywhere: the limit counts them all, and two elsewhere (as
# "nobody" often has) would leave setpriv itself unable to start the program. A user id
# of no account, made unique by this script's process id, is such a user.
limited=$work/limited
user=$((2000000000 + $$))
if [[ $(id -u) -eq 0 ]]; then
  chmod 711 "$work"
  cp "$work/good" "$work/good-for-all"
  chmod 644 "$work/good-for-all"
  printf '#!/usr/bin/env bash\nulimit -u 1\nXAUTHORITY=%q exec setpriv --reuid=%d --regid=%d --clear-groups %q\n' \
    "$work/good-for-all" "$user" "$user" "$program" >"$limited"
else
  printf '#!/usr/bin/env bash\nulimit -u 1\nexec %q\n' "$program" >"$limited"
fi
chmod 755 "$limited"
if [[ $(id -u) -eq 0 ]] && ! setpriv --reuid="$user" --regid="$user" --clear-groups test -x "$program"; then
  echo "skip the thread limit: user $user cannot run $program"
else
  check "no thread to be had (ulimit -u)" "could not start a thread (Resource temporarily unavailable); too many" \
    DISPLAY="$display" XAUTHORITY="$work/good" -- "$limited"
fi

# The server goes while the clock runs.
lost "$xvfb" "X server gone while running" "lost the connection to the X server at $display" \
  DISPLAY="$display" XAUTHORITY="$work/good"
xvfb=
exit $fail
