#!/usr/bin/env bash
# Builds everything and runs every test: the normal build with warnings as
# errors, the same suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# and short bounded runs of the fuzzers.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
jobs="$(nproc)"

echo "== formatting"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

echo "== build and test"
cmake -S . -B build -DVIEWER_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== build and test with sanitizers"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVIEWER_SANITIZE=ON \
    -DVIEWER_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

echo "== fuzzers (bounded runs)"
CXX=clang++ cmake -S . -B build-fuzz -DVIEWER_FUZZERS=ON -DVIEWER_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$jobs"
for fuzzer in build-fuzz/fuzz/*_fuzzer; do
    corpus="$(mktemp -d)"
    "$fuzzer" -max_total_time="${FUZZ_SECONDS:-30}" -timeout=5 -artifact_prefix=build-fuzz/ \
        "$corpus" 2>&1 | tail -n 2
    rm -rf "$corpus"
done
echo "== all tests passed"
