#!/usr/bin/env bash
# `cpack -G DEB` makes a package whose files are exactly the expected ones
# under /usr, whose dependencies dpkg-shlibdeps found, and whose programs run
# once unpacked into a scratch root. Prints the package's contents and size.
# Usage: debian_package_test.sh CPACK BUILD_DIR VERSION FILE...
set -euo pipefail
cpack="$1" build="$2" version="$3"
shift 3
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" >/dev/null
packages=("$work"/*.deb)
[ ${#packages[@]} -eq 1 ] || { echo "expected one package, got: ${packages[*]}"; exit 1; }
package="${packages[0]}"

[ "$(dpkg-deb -f "$package" Version)" = "$version" ] ||
    { echo "package version is not $version"; exit 1; }
depends="$(dpkg-deb -f "$package" Depends)"
echo "$depends" | grep -q "libc6" || { echo "Depends lacks libc6: '$depends'"; exit 1; }

root="$work/root"
dpkg -x "$package" "$root"
expected="$(printf 'usr/%s\n' "$@" | sort)"
unpacked="$(cd "$root" && find . -type f -printf '%P\n' | sort)"
if [ "$unpacked" != "$expected" ]; then
    echo "packaged files differ from the expected ones:"
    diff <(echo "$expected") <(echo "$unpacked") || true
    exit 1
fi
for file in "$@"; do
    case "$file" in
    bin/*)
        name="$(basename "$file")"
        expected_line="$name $version"
        [ "$name" = taskwright ] && expected_line="taskwright 2.0 (tallowbrook $version)"
        "$root/usr/$file" --version | grep -qxF "$expected_line" ||
            { echo "$name --version does not print '$expected_line'"; exit 1; }
        ;;
    esac
done

echo "package: $(basename "$package"), $(stat -c %s "$package") bytes"
echo "Depends: $depends"
dpkg-deb -c "$package"
