#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing UmbrixWin need, only when missing.
# Usage: scripts/deps.sh [run|test]   (test also brings Xvfb, xdotool, ImageMagick, strace, xrandr, a
# headless Wayland compositor, inotifywait and the packaging checks)
set -euo pipefail
# qt6-wayland: the platform plugin of a Wayland-only session (libqt6gui6 has the X11 one).
# make: README's build and install commands use CMake's default generator, Unix Makefiles.
need=(g++ cmake make ninja-build qt6-base-dev libgl-dev libgeographiclib-dev liberfa-dev pkg-config tzdata qt6-wayland)
if [ "${1:-run}" = test ]; then
  need+=(clang-format libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool imagemagick x11-utils
         fonts-dejavu-core desktop-file-utils appstream dpkg-dev groff-base hyperfine strace weston
         inotify-tools x11-xserver-utils)
  # Two window managers for the end-to-end tests under one (each skipped when it is missing).
  need+=(openbox icewm wmctrl)
  # libfaketime: an end-to-end test holds the clock still at chosen instants (skipped without it).
  need+=(libfaketime)
  # libsm-dev: the logout test plays a session manager (XSMP) on libSM (skipped without it).
  need+=(libsm-dev)
  # The package and icon checks: lintian, the hicolor theme's list of folders, SVG drawing.
  need+=(lintian hicolor-icon-theme qt6-svg-dev)
  # Node.js and npm regenerate the coastline bitmap and polygons and the places data in checks
  # (coastline_regenerates, places_data_regenerates); any installed copy will do.
  command -v npm >/dev/null 2>&1 || need+=(nodejs npm)
fi
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
# Through env: sudo resets the environment (env_reset), and would drop a variable set before it.
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
