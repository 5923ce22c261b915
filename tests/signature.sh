#!/usr/bin/env bash
# The 64-bit, 32-bit and sanitizer builds must agree exactly: same move
# lists in the same order and the same counts.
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
[ $fail -eq 0 ] && echo "signature: builds agree on perft divide of every standard position"
exit $fail
