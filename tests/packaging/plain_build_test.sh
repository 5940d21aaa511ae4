#!/usr/bin/env bash
# The source tree configured and built as a user without the test libraries
# would: configure says which tests it leaves out, and the build makes the
# programs. Asked for every test, the same configure stops.
# Usage: plain_build_test.sh CMAKE SOURCE_DIR CXX
set -euo pipefail
cmake="$1" source="$2" cxx="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# No pkg-config modules, no GoogleTest, no Google Benchmark.
hide=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
      -DCMAKE_CXX_COMPILER="$cxx")
export PKG_CONFIG_LIBDIR="$work/no-pkg-config"

configured="$("$cmake" -S "$source" -B "$work/build" "${hide[@]}" 2>&1)" ||
    { echo "configure failed:"; echo "$configured"; exit 1; }
for line in "Leaving out the tests: GoogleTest (libgtest-dev) not found" \
            "Leaving out the end-to-end tests and the terminal benchmark: libvterm" \
            "Leaving out the benchmarks: Google Benchmark (libbenchmark-dev) not found"; do
    echo "$configured" | grep -qF -- "-- $line" ||
        { echo "configure does not say: $line"; echo "$configured"; exit 1; }
done
"$cmake" --build "$work/build" -j 2 >/dev/null
"$work/build/viewer/viewer" --version | grep -q "^viewer " ||
    { echo "the plain build's viewer does not run"; exit 1; }
"$work/build/tracker/taskwright" --version | grep -q "^taskwright " ||
    { echo "the plain build's taskwright does not run"; exit 1; }

if required="$("$cmake" -S "$source" -B "$work/required" "${hide[@]}" \
                   -DVIEWER_REQUIRE_TESTS=ON 2>&1)"; then
    echo "configure with VIEWER_REQUIRE_TESTS=ON went on without the test libraries"
    exit 1
fi
echo "$required" | grep -q "VIEWER_REQUIRE_TESTS: the tests need GoogleTest" ||
    { echo "configure stopped without naming GoogleTest:"; echo "$required"; exit 1; }
