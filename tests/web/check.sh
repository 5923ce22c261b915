#!/usr/bin/env bash
# The WebAssembly build where it runs: the engine and its tools under node
# (perft on the standard positions against the published counts and the
# native build's divides, the evaluation and search signatures of the native
# build, the protocol tests of both protocols over pipes, threads among
# them); the page's engines, with threads and without, in a worker of
# headless chromium (tests/web/engine-browser.mjs); then the page itself,
# driven as a person would (tests/web/page.mjs) in chromium and in Firefox,
# served with cross-origin isolation (the engine with threads) and without.
# Usage: check.sh [BUILD_DIR]
#   BUILD_DIR: made by make web (build-web); the native build in build/ is
#   the reference, and its transcript runner drives the node engine.
set -u
cd "$(dirname "$0")/../.."
root=$(pwd)
dir=$root/${1:-build-web}
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# Debian's emscripten reads Debian's acorn from here under node.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
run() {
    local tool=$1
    shift
    node "$dir/engine/$tool.js" "$@"
}
engine=$dir/quorvane-node.js
[ -x "$engine" ] || { echo "FAIL: no $engine (make web)"; exit 1; }

. tests/tools/agreement.sh
agrees_with_native node
# The engine's own bench command gives the signature too.
sig=$("$engine" bench 8 | tail -n 1)
[[ "$sig" == "bench: 9372136 nodes "* ]] || fail "quorvane-node.js bench 8: $sig, not 9372136 nodes"

# The interrupt (an interface's, or Ctrl+C) leaves the node engine running,
# as it does the native one: it still answers after it.
fifo=$dir/interrupt.fifo
rm -f "$fifo" && mkfifo "$fifo"
trap '' PIPE # an engine that ended must not end this script with it
# A command started in the background of a script ignores the interrupt
# already; env gives the engine the default action back.
env --default-signal=INT "$engine" <"$fifo" >"$dir/interrupt.out" 2>&1 &
pid=$!
exec 7>"$fifo"
echo uci >&7
for _ in $(seq 100); do grep -q uciok "$dir/interrupt.out" && break; sleep 0.1; done
kill -INT "$pid" 2>/dev/null
sleep 0.5
echo isready >&7 2>/dev/null
for _ in $(seq 100); do grep -q readyok "$dir/interrupt.out" && break; sleep 0.1; done
echo quit >&7 2>/dev/null
exec 7>&-
wait "$pid" 2>/dev/null
trap - PIPE
grep -q readyok "$dir/interrupt.out" || fail "the node engine ended on an interrupt: $(tail -n 3 "$dir/interrupt.out")"
rm -f "$fifo"

# Each test into a log of its own in the build folder.
logs=$dir/logs
mkdir -p "$logs"
protocol() {
    local name=$1
    shift
    "$@" >"$logs/$name.log" 2>&1 || fail "$name under node: $(grep -v '^ok' "$logs/$name.log" | head -n 40)"
    tail -n 1 "$logs/$name.log"
}
protocol transcripts build/quorvane-transcript "$engine" tests/driver/transcripts/*.txt
for script in startup book thinking uci threads; do
    protocol "$script" bash "tests/driver/${script}_test.sh" "$engine" build/quorvane-perft tests/data
done
protocol bench-signature bash tests/search/bench_signature_test.sh "$engine"

# The speed of threads under node, beside the native build's in the same
# run: a 3-second search of the start position with 1 and with 4 threads,
# the last iteration's line of each. Printed only: nothing is timed.
speed() {
    { printf 'uci\nsetoption name Threads value %s\nposition startpos\ngo movetime 3000\n' "$2"; sleep 5; echo quit; } |
        "$1" 2>&1 | grep '^info depth' | tail -n 1 | sed -E 's/ pv .*//; s/ score [a-z]+ -?[0-9]+//'
}
for threads in 1 4; do
    echo "threads $threads: node $(speed "$engine" "$threads"); native $(speed build/quorvane "$threads")"
done

# The page's two engines in a worker of chromium: their bench signature, and
# threads that stop at once, through the input ring.
protocol engine-browser timeout 900 node tests/web/engine-browser.mjs "$dir"
grep -E '^bench: ' "$logs/engine-browser.log"

# The page's reading of info lines and its notation.
protocol notation node tests/web/notation.mjs

# The page, served with cross-origin isolation and without, in chromium and
# Firefox; its screenshots in build-web/page-test, page-test-plain,
# page-test-firefox-plain and page-test-firefox.
runs=("page isolated chromium" "page-plain plain chromium" "page-firefox-plain plain firefox" "page-firefox isolated firefox")
for run in "${runs[@]}"; do
    read -r name mode browser <<<"$run"
    protocol "$name" timeout 900 node tests/web/page.mjs "$dir" "$dir/${name/page/page-test}" "$mode" "$browser"
    grep -E '^ok: (page ready|first engine move)' "$logs/$name.log"
done

if [ "$failures" -ne 0 ]; then
    echo "web: $failures failure(s)"
    exit 1
fi
echo "web: the node engine agrees with the native build, and the page works"
