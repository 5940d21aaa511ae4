#!/usr/bin/env bash
# Installs what building and testing the programs needs, from Debian's
# packages, when it is missing. Usage: scripts/install-deps.sh [build|test]
set -euo pipefail

# SQLite holds the tracker's task files; libical reads and writes iCalendar;
# ncurses' terminfo library tells the console how the terminal erases.
# utf8proc normalises, folds and measures the tracker's Unicode text.
packages=(cmake g++ make pkg-config libncurses-dev libsqlite3-dev libical-dev libutf8proc-dev)
if [ "${1:-build}" = test ]; then
    # libvterm reads the programs' screens in the end-to-end tests; tmux is a
    # second emulator; less and taskwarrior are the benchmarks' yardsticks;
    # clang builds the fuzzers; clang-format checks the layout; valgrind counts
    # the benchmark's instructions; groff and man-db check the man pages;
    # dpkg-dev (dpkg-shlibdeps) and file make the Debian package; todoman and
    # python3-icalendar read the repeating tasks Taskwright writes.
    packages+=(libgtest-dev libbenchmark-dev libvterm-dev pkg-config tmux less taskwarrior clang
               clang-format valgrind groff-base man-db dpkg-dev file todoman python3-icalendar)
fi

if ! command -v dpkg >/dev/null || ! command -v apt-get >/dev/null; then
    echo "scripts/install-deps.sh: this system has no dpkg and apt-get; install by hand:" >&2
    echo "  ${packages[*]} (Debian's names)" >&2
    exit 1
fi

missing=()
for package in "${packages[@]}"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "scripts/install-deps.sh: missing packages: ${missing[*]}" >&2
        echo "Install them as root (apt-get install ${missing[*]}), then run this again." >&2
        exit 1
    fi
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
