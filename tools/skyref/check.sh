#!/usr/bin/env bash
# Regenerates the reference ephemeris from the pinned npm package and fails when it differs
# from the committed tests/sky/reference.csv. Works from any folder.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
committed="$here/../../tests/sky/reference.csv"

command -v node >/dev/null || { echo "check.sh: node is not installed" >&2; exit 1; }

# Install the pinned packages when they are missing or another version is installed.
. "$here/../npm-pinned.sh"
pinned_installed "$here" || install_pinned "$here"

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
