#!/usr/bin/env bash
# Time to depth in a real game: for ten positions of the engine's first game
# in tests/data/book/xboard-saved.moves (a match against another engine saved
# by xboard), a fresh engine process is brought to the position over the
# protocol and searches it to a fixed depth with no clock limit. Prints the
# nodes and the centiseconds of each search as the engine's statistics line
# reports them (median of the runs), and the total.
# Usage: tools/time_to_depth.sh [-d DEPTH] [-r RUNS] [ENGINE]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
depth=10
runs=3
while getopts d:r: opt; do
    case $opt in
    d) depth=$OPTARG ;;
    r) runs=$OPTARG ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
engine=$(realpath "${1:-$root/build/quorvane}")
# Positions after these many plies of the game.
PLIES="6 11 16 21 26 31 36 41 46 51"

read -r -a moves < <(grep -m1 -E '^(white|black) ' "$root/tests/data/book/xboard-saved.moves")
moves=("${moves[@]:1}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" # no book here: the search starts at once

# One search: prints "NODES CENTIS" from the statistics line.
search() {
    local plies=$1 out="$work/out" i
    : >"$out"
    {
        printf 'xboard\nprotover 2\nnew\nforce\n'
        for ((i = 0; i < plies; i++)); do printf '%s\n' "${moves[$i]}"; done
        printf 'time 99999999\nsd %d\npost\ngo\n' "$depth"
        # Input stays open until the move is out, then the engine is told to stop.
        until grep -q '^move ' "$out"; do sleep 0.01; done
        printf 'quit\n'
    } | "$engine" >"$out"
    sed -n 's/^kibitz W: .* Nodes: \([0-9]*\) QNodes: \([0-9]*\) .* cs: \([0-9]*\) .*/\1 \2 \3/p' "$out" |
        awk '{ print $1 + $2, $3 }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '| ply | to move | nodes | cs to depth %d (median of %d) |\n|---|---|---|---|\n' "$depth" "$runs"
total=0
for p in $PLIES; do
    side=$([ $((p % 2)) -eq 0 ] && echo white || echo black)
    times=()
    nodes=
    for ((r = 0; r < runs; r++)); do
        read -r n cs < <(search "$p")
        if [ -n "$nodes" ] && [ "$n" != "$nodes" ]; then
            echo "node counts differ between runs at ply $p: $nodes and $n" >&2
            exit 1
        fi
        nodes=$n
        times+=("$cs")
    done
    m=$(printf '%s\n' "${times[@]}" | median)
    total=$((total + m))
    printf '| %d | %s | %d | %d |\n' "$p" "$side" "$nodes" "$m"
done
printf '| all | | | %d |\n' "$total"
