#!/usr/bin/env bash
# Builds the viewer with the shipped catalog (the release preset) and starts
# it in this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
echo "Building the viewer in build-release (the first build takes a while)..."
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target viewer
# The viewer draws its 25 by 80 screen in the top left corner: clear the
# build's lines around it.
printf '\033[H\033[2J'
exec build-release/viewer/viewer
