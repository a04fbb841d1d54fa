#!/usr/bin/env bash
# scripts/start.sh ($1) in a checkout whose build/app was configured by hand with the default
# generator (README, "Build by hand"): it builds there and starts the program. The checkout is
# a stand-in, in a folder whose name has a space: start.sh itself, a deps.sh that installs
# nothing, and a project whose "umbrixwin" prints its arguments.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/check out"
mkdir -p "$root/scripts" "$root/shell"
cp "$1" "$root/scripts/start.sh"
printf '#!/bin/sh\nexit 0\n' >"$root/scripts/deps.sh"
chmod +x "$root/scripts/deps.sh"
cat >"$root/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(StandIn LANGUAGES CXX)
add_subdirectory(shell)
CMAKE
echo 'add_executable(umbrixwin main.cpp)' >"$root/shell/CMakeLists.txt"
cat >"$root/shell/main.cpp" <<'CPP'
#include <cstdio>
int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) std::printf("[%s]", argv[i]);
  std::printf("\n");
}
CPP
cmake -S "$root" -B "$root/build/app" -G 'Unix Makefiles' >/dev/null
out=$(QT_QPA_PLATFORM=offscreen "$root/scripts/start.sh" --twilight 'a b' 2>&1 </dev/null) || {
  echo "start.sh failed: $out"
  exit 1
}
[[ $(tail -n 1 <<<"$out") == '[--twilight][a b]' ]] || { echo "start.sh did not start the program: $out"; exit 1; }
