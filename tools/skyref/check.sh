#!/usr/bin/env bash
# Regenerates the reference ephemeris from the pinned npm package and fails when it differs
# from the committed tests/sky/reference.csv. Works from any folder.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
committed="$here/../../tests/sky/reference.csv"

command -v node >/dev/null || { echo "check.sh: node is not installed" >&2; exit 1; }

# Install the pinned package when it is missing or another version is installed.
installed_matches_lock() {
  node -e '
    const fs = require("fs");
    const dir = process.argv[1];
    const lock = JSON.parse(fs.readFileSync(dir + "/package-lock.json", "utf8"));
    const want = lock.packages["node_modules/astronomy-engine"].version;
    const got = JSON.parse(fs.readFileSync(dir + "/node_modules/astronomy-engine/package.json", "utf8")).version;
    process.exit(got === want ? 0 : 1);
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
  echo "check.sh: tests/sky/reference.csv differs from what tools/skyref/generate.mjs makes." >&2
  echo "Regenerate it: (cd tools/skyref && node generate.mjs ../../tests/sky/reference.csv)" >&2
  diff "$committed" "$fresh" | head -20 >&2 || true
  exit 1
fi
echo "check.sh: tests/sky/reference.csv is up to date"
