#!/usr/bin/env bash
# Runs every test against the 64-bit, 32-bit and sanitizer builds, then
# checks that the builds agree exactly.
set -uo pipefail
cd "$(dirname "$0")/.."
passed=0
failed=0
for dir in build build32 build-asan; do
    echo "== tests: $dir"
    if (cd "$dir" && ctest --output-on-failure); then passed=$((passed + 1)); else failed=$((failed + 1)); fi
done
echo "== cross-build signature"
if bash tests/signature.sh; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
echo "checks: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
