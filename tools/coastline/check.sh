#!/usr/bin/env bash
# Regenerates the coastline bitmap and the land polygons from the pinned npm
# package and fails when either differs from the committed bitmaps/large_map.xbm
# and bitmaps/land_50m.inc. Works from any folder. Exits 77 (CTest: skipped) with a
# message when node, or npm and the installed package, are missing.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

command -v node >/dev/null || { echo "check.sh: skipped: node is not installed" >&2; exit 77; }

# Install the pinned data when it is missing or another version is installed.
installed_matches_lock() {
  node -e '
    const fs = require("fs");
    const dir = process.argv[1];
    const lock = JSON.parse(fs.readFileSync(dir + "/package-lock.json", "utf8"));
    const want = lock.packages["node_modules/world-atlas"].version;
    const got = JSON.parse(fs.readFileSync(dir + "/node_modules/world-atlas/package.json", "utf8")).version;
    process.exit(got === want && fs.existsSync(dir + "/node_modules/world-atlas/land-50m.json") ? 0 : 1);
  ' "$here" 2>/dev/null
}
if ! installed_matches_lock; then
  command -v npm >/dev/null || { echo "check.sh: skipped: npm and the pinned world-atlas are missing" >&2; exit 77; }
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error >/dev/null) ||
    { echo "check.sh: skipped: npm ci could not install the pinned world-atlas" >&2; exit 77; }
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
