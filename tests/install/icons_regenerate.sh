#!/usr/bin/env bash
# Fails when the icons committed under data/icons differ from what make_icons draws.
#   icons_regenerate.sh MAKE_ICONS DATA_ICONS_DIR
set -euo pipefail
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT
"$1" "$fresh"
if ! diff -r "$fresh" "$2" >&2; then
  echo "FAIL: data/icons is stale; regenerate it: build/ci/tools/icons/make_icons data/icons" >&2
  exit 1
fi
echo "data/icons is what make_icons draws"
