#!/usr/bin/env bash
# The 64-bit, 32-bit and sanitizer builds must agree exactly: same move
# lists in the same order, the same counts, the same evaluations.
set -euo pipefail
cd "$(dirname "$0")/.."
fail=0
while IFS= read -r line; do
    fen=${line%% ;*}
    out64=$(build/quorvane-perft 3 "$fen")
    for dir in build32 build-asan; do
        other=$("$dir/quorvane-perft" 3 "$fen")
        if [ "$out64" != "$other" ]; then
            echo "signature mismatch between build and $dir for: $fen"
            fail=1
        fi
    done
done < tests/data/perft-standard.epd
# Evaluation and quiescence over the benchmark positions.
leaf64=$(build/quorvane-bench-eval 1000 | grep signature)
for dir in build32 build-asan; do
    if [ "$leaf64" != "$("$dir/quorvane-bench-eval" 1000 | grep signature)" ]; then
        echo "evaluation/quiescence signature mismatch between build and $dir"
        fail=1
    fi
done
# Fixed-depth searches: every position's move, score and counts, and the
# node total, which is the engine's signature (the times and the speed figure
# are dropped).
counts() { sed -e '/^time: /d' -e 's/ [0-9]* nps$//'; }
bench() { "$1/quorvane-bench" 7 | counts; }
search64=$(bench build)
echo "${search64##*$'\n'}"
for dir in build32 build-asan; do
    if [ "$search64" != "$(bench "$dir")" ]; then
        echo "search signature mismatch between build and $dir"
        diff <(echo "$search64") <(bench "$dir") || true
        fail=1
    fi
done
# The engine's own "bench" runs the same benchmark: the same lines, on
# every build, and the node total as the last line's first number.
for dir in build build32 build-asan; do
    own=$("$dir/quorvane" bench 7 | counts)
    if [ "$search64" != "$own" ]; then
        echo "quorvane bench 7 of $dir differs from quorvane-bench 7"
        diff <(echo "$search64") <(echo "$own") || true
        fail=1
    fi
done
echo "engine bench: ${own##*$'\n'}"
[ $fail -eq 0 ] && echo "signature: builds agree on perft divides, evaluations, quiescence and fixed-depth searches, and quorvane bench with quorvane-bench"
exit $fail
