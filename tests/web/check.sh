#!/usr/bin/env bash
# The WebAssembly build where it runs: the engine and its tools under node
# (perft on the standard positions against the published counts and the
# native build's divides, the evaluation and search signatures of the native
# build, the protocol tests of both protocols over pipes); threads with a
# reader blocking on input, under node and in a browser's worker
# (threads-probe.cpp); then the page in headless chromium, driven as a
# person would (tests/web/page.mjs).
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

# Perft to depth 4: the published count, and the divide of the native build.
total=0
while IFS= read -r line; do
    fen=${line%% ;*}
    expected=$(grep -o ';D4 [0-9]*' <<<"$line" | cut -d' ' -f2)
    out=$(run quorvane-perft 4 "$fen")
    [ "${out##*$'\n'}" = "$expected" ] || fail "perft 4 of $fen: ${out##*$'\n'}, published $expected"
    [ "$out" = "$(build/quorvane-perft 4 "$fen")" ] || fail "perft 4 divide of $fen differs from the native build's"
    total=$((total + ${out##*$'\n'}))
done <tests/data/perft-standard.epd
echo "perft: depth 4 on the standard positions, $total leaves"

leaf=$(run quorvane-bench-eval 1000 | grep signature)
[ "$leaf" = "$(build/quorvane-bench-eval 1000 | grep signature)" ] || fail "evaluation/quiescence signature: $leaf"
# Every position's move, score and counts; the timings are dropped.
counts() { sed -e '/^time: /d' -e 's/ [0-9]* nps$//'; }
bench=$(run quorvane-bench 7)
diff <(counts <<<"$bench") <(build/quorvane-bench 7 | counts) ||
    fail "search signature differs from the native build's"
echo "${bench##*$'\n'} (node)"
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
for script in startup book thinking uci; do
    protocol "$script" bash "tests/driver/${script}_test.sh" "$engine" build/quorvane-perft tests/data
done

# Threads under node: four worker threads report while a reader thread
# blocks on standard input, before "stop" comes half a second later.
probe=$dir/engine/threads-probe.js
if em++ -O2 -pthread -sPROXY_TO_PTHREAD -sPTHREAD_POOL_SIZE=5 -sINITIAL_MEMORY=67108864 -sENVIRONMENT=node \
    -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sWASM_ASYNC_COMPILATION=0 tests/web/threads-probe.cpp -o "$probe" 2>"$logs/threads.log"; then
    out=$( (echo hello; echo go; sleep 0.5; echo stop; echo quit) | timeout 30 node "$probe" 2>&1)
    expected=$'echo hello\nthread 0 counting\nthread 1 counting\nthread 2 counting\nthread 3 counting\nstopped by stop\nbye'
    [ "$(sort <<<"$out")" = "$(sort <<<"$expected")" ] || fail "threads under node: $out"
    echo "threads: four under node report while the reader blocks"
else
    fail "threads probe does not build: $(tail -n 5 "$logs/threads.log")"
fi
# The same in a Web Worker of chromium, the reader waiting on a ring that
# the page writes into.
mkdir -p "$dir/engine/probe"
if em++ -O2 -DQUORVANE_PROBE_BROWSER -pthread -sPROXY_TO_PTHREAD -sPTHREAD_POOL_SIZE=5 -sINITIAL_MEMORY=67108864 \
    -sENVIRONMENT=worker -sMODULARIZE=1 -sEXPORT_NAME=Probe -sEXPORTED_RUNTIME_METHODS=wasmMemory \
    tests/web/threads-probe.cpp -o "$dir/engine/probe/threads-probe.js" 2>"$logs/threads-browser-build.log"; then
    cp tests/web/threads-probe-worker.js "$dir/engine/probe/"
    protocol threads-browser timeout 120 node tests/web/threads-browser.mjs "$dir" /engine/probe
else
    fail "threads probe for the browser does not build: $(tail -n 5 "$logs/threads-browser-build.log")"
fi

# The page's reading of info lines and its notation.
protocol notation node tests/web/notation.mjs

# The page, served with cross-origin isolation and without, its screenshots
# in build-web/page-test and build-web/page-test-plain.
protocol page timeout 900 node tests/web/page.mjs "$dir" "$dir/page-test" isolated
grep -E '^ok: (page ready|first engine move)' "$logs/page.log"
protocol page-plain timeout 900 node tests/web/page.mjs "$dir" "$dir/page-test-plain" plain
grep -E '^ok: (page ready|first engine move)' "$logs/page-plain.log"

if [ "$failures" -ne 0 ]; then
    echo "web: $failures failure(s)"
    exit 1
fi
echo "web: the node engine agrees with the native build, and the page works"
