#!/usr/bin/env bash
# Time to depth with several lines: for eight positions of the benchmark,
# a fresh engine process searches each to a fixed depth over UCI with
# MultiPV 1, 3 and 5 in turn (so that a busy machine slows them alike),
# several runs each. Prints per position the median milliseconds of the
# last info line at that depth for each count of lines, the nodes of the
# last run, the sums, and the sums over that of one line (row x1).
# Usage: tools/lines_time_to_depth.sh [-d DEPTH] [-r RUNS] [-t THREADS] [ENGINE]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
depth=10 runs=3 threads=1
while getopts d:r:t: opt; do
    case $opt in
    d) depth=$OPTARG ;;
    r) runs=$OPTARG ;;
    t) threads=$OPTARG ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
engine=$(realpath "${1:-$root/build/quorvane}")
fens=(
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
    "r2q1rk1/ppp2ppp/2n1bn2/3pp3/1bPP4/2N1PN2/PP2BPPP/R1BQ1RK1 w - - 0 8"
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
    "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8"
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"
    "r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/5N1P/PPBN1PP1/R1BQR1K1 w - - 0 13"
    "3r2k1/pp3ppp/2p5/8/3P4/2P2N2/P4PPP/4R1K1 w - - 0 25"
    "8/5pk1/6p1/3R4/2r5/6P1/5PK1/8 b - - 0 40"
)
counts=(1 3 5)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" # no book here

# One search: prints "MS NODES" of the last info line at the depth.
search() {
    local lines=$1 fen=$2 feed pid
    mkfifo in
    "$engine" <in >out 2>/dev/null &
    pid=$!
    exec {feed}>in
    printf 'uci\nsetoption name Threads value %s\nsetoption name MultiPV value %s\nposition fen %s\ngo depth %s\n' \
        "$threads" "$lines" "$fen" "$depth" >&"$feed"
    until grep -q '^bestmove' out; do sleep 0.02; done
    echo quit >&"$feed"
    exec {feed}>&-
    wait "$pid"
    rm -f in
    awk -v d="$depth" '/^info depth/ && $3 == d { for (i = 1; i < NF; i++) { if ($i == "time") t = $(i + 1); if ($i == "nodes") n = $(i + 1) } }
        END { print t, n }' out
}
median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

declare -A times nodes sums
printf '%-4s' pos
for k in "${counts[@]}"; do printf ' %9s' "ms$k"; done
for k in "${counts[@]}"; do printf ' %11s' "nodes$k"; done
printf '\n'
for i in "${!fens[@]}"; do
    for _ in $(seq 1 "$runs"); do
        for k in "${counts[@]}"; do
            read -r t n < <(search "$k" "${fens[$i]}")
            times[$i,$k]+="$t "
            nodes[$i,$k]=$n
        done
    done
    printf '%-4s' "$i"
    for k in "${counts[@]}"; do
        m=$(echo "${times[$i,$k]}" | median)
        sums[$k]=$((${sums[$k]:-0} + m))
        printf ' %9s' "$m"
    done
    for k in "${counts[@]}"; do printf ' %11s' "${nodes[$i,$k]}"; done
    printf '\n'
done
printf '%-4s' sum
for k in "${counts[@]}"; do printf ' %9s' "${sums[$k]}"; done
printf '\n%-4s' x1
for k in "${counts[@]}"; do printf ' %9s' "$(awk -v a="${sums[$k]}" -v b="${sums[1]}" 'BEGIN { printf "%.2f", a / b }')"; done
printf '\n'
