#!/usr/bin/env bash
# Installs what is missing, builds UmbrixWin and starts the clock.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=Release -DUMBRIX_TESTS=OFF -DUMBRIX_BENCH=OFF >/dev/null
cmake --build build/app --target umbrixwin
exec build/app/shell/umbrixwin "$@"
