#!/usr/bin/env bash
# Builds Taskwright and starts it in this terminal; arguments go to it (a task file).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DVIEWER_TESTS=OFF >/dev/null
cmake --build build-release -j "$(nproc)" --target taskwright >/dev/null
exec build-release/tracker/taskwright "$@"
