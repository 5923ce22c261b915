#!/usr/bin/env bash
# Runs every test against the 64-bit, 32-bit and sanitizer builds, then
# checks that the builds agree exactly; then the install check, a bounded
# fuzz run and a short match under xboard.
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
echo "== install into a temporary DESTDIR"
if bash tests/install/check.sh; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
echo "== fuzz: libFuzzer, 30 s per target (build-fuzz)"
if bash tests/fuzz/run.sh -b build-fuzz -s 30; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
echo "== match under xboard against fairymax (games in build/match)"
if timeout 300 bash tests/match/run.sh -e build/quorvane -o build/match -t 40/10 4; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
echo "checks: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
