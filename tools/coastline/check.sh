#!/usr/bin/env bash
# Regenerates the coastline bitmap and the land polygons from the pinned npm
# package and fails when either differs from the committed bitmaps/large_map.xbm
# and bitmaps/land_50m.inc. Works from any folder. Exits 77 (CTest: skipped) with a
# message when node, or npm and the installed package, are missing.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

command -v node >/dev/null || { echo "check.sh: skipped: node is not installed" >&2; exit 77; }

# Install the pinned data when it is missing or another version is installed.
. "$here/../npm-pinned.sh"
if ! pinned_installed "$here"; then
  install_pinned "$here" ||
    { echo "check.sh: skipped: the pinned world-atlas is missing and could not be installed" >&2; exit 77; }
fi

fresh="$(mktemp -d)"
trap 'rm -rf "$fresh"' EXIT
node "$here/generate.mjs" "$fresh/large_map.xbm" --polygons "$fresh/land_50m.inc"

stale=0
for name in large_map.xbm land_50m.inc; do
  if ! cmp -s "$fresh/$name" "$here/../../bitmaps/$name"; then
    echo "check.sh: bitmaps/$name differs from what tools/coastline/generate.mjs makes." >&2
    diff "$here/../../bitmaps/$name" "$fresh/$name" | head -20 | cut -c1-200 >&2 || true
    stale=1
  fi
done
if [ "$stale" -ne 0 ]; then
  echo "Regenerate them: (cd tools/coastline &&" \
    "node generate.mjs ../../bitmaps/large_map.xbm --polygons ../../bitmaps/land_50m.inc)" >&2
  exit 1
fi
echo "check.sh: bitmaps/large_map.xbm and bitmaps/land_50m.inc are up to date"
