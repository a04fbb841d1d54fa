#!/usr/bin/env bash
# Runs the test program and arguments given ($@) with a temporary folder (TMPDIR) of its own
# and fails when the program fails or leaves anything there.
set -uo pipefail
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -m 700 "$tmp/runtime"  # Qt's runtime folder, kept out of the listing
TMPDIR=$tmp/tmp XDG_RUNTIME_DIR=$tmp/runtime
mkdir "$TMPDIR"
export TMPDIR XDG_RUNTIME_DIR
"$@" || exit 1
left=$(ls -A "$TMPDIR")
[[ -z $left ]] || { echo "left in TMPDIR: $left" >&2; exit 1; }
