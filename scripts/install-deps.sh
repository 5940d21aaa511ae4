#!/usr/bin/env bash
# Installs what building and testing the viewer needs, from Debian's packages,
# when it is missing. Usage: scripts/install-deps.sh [build|test]
set -euo pipefail

# SQLite holds the tracker's task files; libical reads and writes iCalendar.
packages=(cmake g++ make pkg-config libsqlite3-dev libical-dev)
if [ "${1:-build}" = test ]; then
    # libvterm reads the viewer's screen in the end-to-end tests; tmux is a
    # second emulator; less is the benchmark's yardstick; clang builds the fuzzers;
    # clang-format checks the layout.
    packages+=(libgtest-dev libbenchmark-dev libvterm-dev pkg-config tmux less clang clang-format)
fi

missing=()
for package in "${packages[@]}"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
