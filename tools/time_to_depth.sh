#!/usr/bin/env bash
# Time to depth in a real game: for ten positions of the engine's first game
# in tests/data/book/xboard-saved.moves (a match against another engine saved
# by xboard), a fresh engine process is brought to the position over the
# protocol and searches it to a fixed depth with no clock limit. Prints the
# nodes and the centiseconds of each search as the engine's statistics line
# reports them (median of the runs), and the total. Given several engines
# (a build before and after a change, say), it runs them in turn on each
# position, so that a busy machine slows them alike, and gives a column each;
# their node counts must agree.
# Usage: tools/time_to_depth.sh [-d DEPTH] [-r RUNS] [ENGINE...]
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
engines=()
for e in "${@:-$root/build/quorvane}"; do engines+=("$(realpath "$e")"); done
# Positions after these many plies of the game.
PLIES="6 11 16 21 26 31 36 41 46 51"

read -r -a moves < <(grep -m1 -E '^(white|black) ' "$root/tests/data/book/xboard-saved.moves")
moves=("${moves[@]:1}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" # no book here: the search starts at once

# One search of engine $1: prints "NODES CENTIS" from the statistics line.
search() {
    local engine=$1 plies=$2 out="$work/out" i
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

header="| ply | to move | nodes |"
rule="|---|---|---|"
for e in "${engines[@]}"; do
    header+=" cs to depth $depth: ${e#"$root"/} |"
    rule+="---|"
done
printf '%s\n%s\n' "$header" "$rule"
totals=()
for p in $PLIES; do
    side=$([ $((p % 2)) -eq 0 ] && echo white || echo black)
    nodes=
    declare -A times=()
    for ((r = 0; r < runs; r++)); do
        for i in "${!engines[@]}"; do
            read -r n cs < <(search "${engines[$i]}" "$p")
            if [ -n "$nodes" ] && [ "$n" != "$nodes" ]; then
                echo "node counts differ at ply $p: $nodes and $n (${engines[$i]})" >&2
                exit 1
            fi
            nodes=$n
            times[$i]+=" $cs"
        done
    done
    row="| $p | $side | $nodes |"
    for i in "${!engines[@]}"; do
        m=$(printf '%s\n' ${times[$i]} | median)
        totals[$i]=$((${totals[$i]:-0} + m))
        row+=" $m |"
    done
    unset times
    echo "$row"
done
row="| all | | |"
for i in "${!engines[@]}"; do row+=" ${totals[$i]} |"; done
echo "$row"
echo "Centiseconds: median of $runs runs each; nodes: search and quiescence."
