#!/usr/bin/env bash
# `cmake --install` into a fresh prefix puts exactly the expected files in
# place, the programs run from there, and `man` finds and renders the pages.
# Usage: install_test.sh CMAKE BUILD_DIR VERSION FILE...
set -euo pipefail
cmake="$1" build="$2" version="$3"
shift 3
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
expected="$(printf '%s\n' "$@" | sort)"
installed="$(cd "$prefix" && find . -type f -printf '%P\n' | sort)"
if [ "$installed" != "$expected" ]; then
    echo "installed files differ from the expected ones:"
    diff <(echo "$expected") <(echo "$installed") || true
    exit 1
fi

for file in "$@"; do
    case "$file" in
    */man1/*.1)
        name="$(basename "$file" .1)"
        expected_line="$name $version"
        [ "$name" = taskwright ] && expected_line="taskwright 2.0 (tallowbrook $version)"
        "$prefix/bin/$name" --version | grep -qxF "$expected_line" ||
            { echo "$name --version does not print '$expected_line'"; exit 1; }
        found="$(man -M "$prefix/share/man" -w "$name")"
        [ "$found" = "$prefix/$file" ] || { echo "man finds $name at '$found'"; exit 1; }
        page="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -M "$prefix/share/man" "$name" \
                    2>"$prefix/warnings")"
        echo "$page" | grep -q "^NAME" || { echo "man $name shows no NAME section:"; echo "$page"; exit 1; }
        if [ -s "$prefix/warnings" ]; then
            echo "man $name warns:"; cat "$prefix/warnings"; exit 1
        fi
        ;;
    esac
done
echo "installed: $*"
