#!/usr/bin/env bash
# Runs every test against the 64-bit, 32-bit and sanitizer builds, then
# checks that the builds agree on the search signature.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
for dir in build build32 build-asan; do
    echo "== tests: $dir"
    if ! (cd "$dir" && ctest --output-on-failure); then status=1; fi
done
if [ -x tests/signature.sh ]; then
    bash tests/signature.sh || status=1
fi
exit $status
