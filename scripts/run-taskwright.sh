#!/usr/bin/env bash
# Builds Taskwright (the release preset) and starts it in this terminal;
# arguments go to it (a task file; HOME.TSK when none is given).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
echo "Building Taskwright in build-release (the first build takes a while)..."
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target taskwright
printf '\033[H\033[2J'
exec build-release/tracker/taskwright "$@"
