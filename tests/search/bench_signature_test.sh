#!/usr/bin/env bash
# The engine's signature: "bench" at its default depth counts exactly these
# nodes on every build. The count is the one the engine has had since its
# search was specified; any change to it is a change of the search.
# Usage: bench_signature_test.sh ENGINE PERFT DATA_DIR
set -u
engine=$1
expected="bench: 9372136 nodes"
out=$("$engine" bench 2>&1 | tail -n 1)
case $out in
"$expected "*) echo "bench signature: $out" ;;
*)
    echo "FAIL: bench gave '$out', expected '$expected ...'"
    exit 1
    ;;
esac
