#!/usr/bin/env bash
# Regenerates the coastline bitmap from the pinned npm package and fails when
# it differs from the committed bitmaps/large_map.xbm. Works from any folder.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
committed="$here/../../bitmaps/large_map.xbm"

command -v node >/dev/null || { echo "check.sh: node is not installed" >&2; exit 1; }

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
  command -v npm >/dev/null || { echo "check.sh: npm is not installed" >&2; exit 1; }
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi

fresh="$(mktemp)"
trap 'rm -f "$fresh"' EXIT
node "$here/generate.mjs" "$fresh"

if ! cmp -s "$fresh" "$committed"; then
  echo "check.sh: bitmaps/large_map.xbm differs from what tools/coastline/generate.mjs makes." >&2
  echo "Regenerate it: (cd tools/coastline && node generate.mjs ../../bitmaps/large_map.xbm)" >&2
  diff "$committed" "$fresh" | head -20 >&2 || true
  exit 1
fi
echo "check.sh: bitmaps/large_map.xbm is up to date"
