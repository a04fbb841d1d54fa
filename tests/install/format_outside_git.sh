#!/usr/bin/env bash
# scripts/check-format.sh ($1) in a source tree without git, as git archive or a release
# tarball gives, with a build tree inside it under a name of its own (a packager's
# obj-x86_64-linux-gnu) whose generated source is not formatted: only the tree's own files are
# checked. Exits 77 (CTest: skipped) without clang-format.
set -euo pipefail
command -v clang-format >/dev/null 2>&1 || { echo "clang-format is not installed; skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/source tree"
mkdir -p "$root/scripts" "$root/lib" "$root/obj-x86_64-linux-gnu/lib/.rcc"
cp "$1" "$root/scripts/check-format.sh"
cp "$(dirname "$1")/../.clang-format" "$root/"
printf 'int answer() {\n  return 42;\n}\n' >"$root/lib/answer.cpp"
touch "$root/obj-x86_64-linux-gnu/CMakeCache.txt"
printf 'static const unsigned char data[] = {\n0x01,0x02,\n  0x03};\n' >"$root/obj-x86_64-linux-gnu/lib/.rcc/qrc_data.cpp"
out=$(bash "$root/scripts/check-format.sh" 2>&1) || { echo "check-format failed: $out"; exit 1; }
[[ $out == *"1 files formatted"* ]] || { echo "check-format did not check lib/answer.cpp alone: $out"; exit 1; }
# The check still fails on a file of the tree's own.
printf 'int  bad( ){return 1;}\n' >"$root/lib/bad.cpp"
if out=$(bash "$root/scripts/check-format.sh" 2>&1); then
  echo "check-format passed an unformatted lib/bad.cpp: $out"
  exit 1
fi
echo "OK"
