#!/usr/bin/env bash
# Checks that every C++ source and header is formatted with the repository's .clang-format.
# Exits 77 (CTest: skipped) when clang-format is not installed.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null 2>&1 || { echo "check-format: clang-format is not installed; skipped" >&2; exit 77; }
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  # A source tree without git (git archive, a release tarball): every build tree in it (the
  # folder of a CMakeCache.txt, such as build/ci or a packager's obj-x86_64-linux-gnu, whose
  # generated sources are not ours) and the generators' npm packages are left out.
  mapfile -t files < <(find . -type d \( -name node_modules -o -exec test -e '{}/CMakeCache.txt' ';' \) -prune \
    -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
clang-format --dry-run --Werror "${files[@]}"
echo "check-format: ${#files[@]} files formatted"
