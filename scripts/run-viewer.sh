#!/usr/bin/env bash
# Builds the viewer with the shipped catalog and starts it in this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DVIEWER_TESTS=OFF >/dev/null
cmake --build build-release -j "$(nproc)" --target viewer >/dev/null
exec build-release/viewer/viewer
