#!/usr/bin/env bash
# Builds everything and runs every test: the development build with warnings
# as errors, the same suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# and short bounded runs of the fuzzers. The presets ask for every test, so a
# missing test library stops the run rather than leaving tests out. Each step
# can be run alone by its preset name (CMakePresets.json), e.g.
# `ctest --preset sanitize`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
jobs="${JOBS:-$(nproc)}"

echo "== formatting"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

echo "== build and test"
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs"

echo "== build and test with sanitizers"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"

echo "== fuzzers (bounded runs)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
for fuzzer in build-fuzz/fuzz/*_fuzzer; do
    corpus="$(mktemp -d)"
    "$fuzzer" -max_total_time="${FUZZ_SECONDS:-30}" -timeout=5 -artifact_prefix=build-fuzz/ \
        "$corpus" 2>&1 | tail -n 2
    rm -rf "$corpus"
done
echo "== all tests passed"
