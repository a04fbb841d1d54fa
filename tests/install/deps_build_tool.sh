#!/usr/bin/env bash
# scripts/deps.sh run ($1), on a machine where nothing is installed, installs the build program
# of CMake's default generator, which README's "Build by hand" and "Install" commands use.
# apt-get, dpkg-query and sudo are stand-ins that record what would be installed. Exits 77
# (CTest: skipped) where dpkg cannot say which package holds that program.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/project"
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\necho "$@" >>"%s/apt-get.log"\n' "$work" >"$work/bin/apt-get"
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin"/*
PATH="$work/bin:$PATH" bash "$1" run >/dev/null
installed=" $(grep -E '(^| )install ' "$work/apt-get.log") "

# The build program of the default generator (no -G, no CMAKE_GENERATOR), and its package.
echo 'project(Empty NONE)' >"$work/project/CMakeLists.txt"
env -u CMAKE_GENERATOR cmake -S "$work/project" -B "$work/project/build" >/dev/null
program=$(sed -n 's/^CMAKE_MAKE_PROGRAM:[A-Z]*=//p' "$work/project/build/CMakeCache.txt")
package=$(dpkg -S "$(readlink -f "$program")" 2>/dev/null | cut -d: -f1) ||
  { echo "dpkg does not know the package of $program; skipped"; exit 77; }
[[ $installed == *" $package "* ]] ||
  { echo "deps.sh run does not install $package ($program, the default generator's build program): $installed"; exit 1; }
echo "OK: $package"
