#!/usr/bin/env bash
# Installs what building and testing the programs needs, from Debian's
# packages, when it is missing. Usage: scripts/install-deps.sh [build|test]
set -euo pipefail

# SQLite holds the tracker's task files; libical reads and writes iCalendar;
# ncurses' terminfo library tells the console how the terminal erases.
# utf8proc normalises, folds and measures Unicode text and tells the console
# how many cells a character takes; nlohmann-json reads and writes
# Taskwarrior's JSON; libcurl and libxml2 carry the sync's HTTP and WebDAV.
packages=(cmake g++ make pkg-config libncurses-dev libsqlite3-dev libical-dev libutf8proc-dev
          nlohmann-json3-dev libcurl4-openssl-dev libxml2-dev)
if [ "${1:-build}" = test ]; then
    # libvterm reads the programs' screens in the end-to-end tests; tmux is a
    # second emulator; less and taskwarrior are the benchmarks' yardsticks;
    # clang builds the fuzzers; clang-format checks the layout; valgrind counts
    # the benchmark's instructions; groff and man-db check the man pages;
    # dpkg-dev (dpkg-shlibdeps) and file make the Debian package;
    # python3-icalendar, python3-vobject, todoman and todotxt-cli (with
    # taskwarrior) take Taskwright's exports and give them back in the tests;
    # radicale and xandikos are the sync tests' servers, python3-caldav their
    # other client, openssl makes their certificates, vdirsyncer is the sync
    # benchmark's yardstick.
    packages+=(libgtest-dev libbenchmark-dev libvterm-dev pkg-config tmux less taskwarrior clang
               clang-format valgrind groff-base man-db dpkg-dev file python3-icalendar
               python3-vobject todoman todotxt-cli radicale xandikos python3-caldav openssl
               vdirsyncer)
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
