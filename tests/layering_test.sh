#!/usr/bin/env bash
# Includes point down only: driver -> search -> eval -> movegen -> position,
# and any layer may use the system layer platform/ beneath them all.
# Every quoted include in a layer's folder, and in its tests under tests/, must
# name a file of the same layer or of one below. The headers shared by all
# tests (tests/*.h) count as the lowest layer; tools/ and the other folders of
# tests/ sit above every layer. Prints what each layer includes, then any
# include that points up. Arguments (engine, perft, data dir) are not used.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
LAYERS="platform position movegen eval search driver"

# Rank of the layer a path (relative to the tree) belongs to; empty when none.
rank() {
    local path=$1 i=0 layer
    case $path in
    tests/*/*) path=${path#tests/} ;;
    tests/*) path=position/ ;;
    esac
    for layer in $LAYERS; do
        [ "${path%%/*}" = "$layer" ] && { echo $i; return; }
        i=$((i + 1))
    done
}

# check_tree DIR: lists the includes of each layer of the tree in DIR and
# fails when one points up.
check_tree() {
    local dir=$1 bad=0 file inc target from to layer
    declare -A uses=()
    while IFS= read -r file; do
        from=$(rank "$file")
        [ -n "$from" ] || continue
        layer=$(echo $LAYERS | cut -d' ' -f$((from + 1)))
        while IFS= read -r inc; do
            # Quoted includes are relative to the file, else to the tree.
            if [ -e "$dir/$(dirname "$file")/$inc" ]; then
                target=$(realpath -m --relative-to="$dir" "$dir/$(dirname "$file")/$inc")
            else
                target=$(realpath -m --relative-to="$dir" "$dir/$inc")
            fi
            to=$(rank "$target")
            [ -n "$to" ] || to=99
            uses[$layer]+=" ${target%%/*}"
            if [ "$to" -gt "$from" ]; then
                echo "up: $file includes $inc"
                bad=1
            fi
        done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$dir/$file")
    done < <(cd "$dir" && find $LAYERS tests -name '*.h' -o -name '*.cpp' 2>/dev/null | sort)
    for layer in $LAYERS; do
        echo "$layer:$(echo ${uses[$layer]:-} | tr ' ' '\n' | sort -u | tr '\n' ' ')"
    done
    return $bad
}

fail=0
# The checker must catch an include that points up, relative or from the
# root, in a source or in a test.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch"/{position,movegen,eval,tests/position,tests/eval}
touch "$scratch"/movegen/movegen.h "$scratch"/eval/eval.h "$scratch"/tests/reference.h
printf '#include "position.h"\n' >"$scratch"/position/position.h
printf '#include <cstdio>\n#include "position.h"\n' >"$scratch"/position/board.cpp
printf '#include "../position/position.h"\n' >"$scratch"/movegen/movegen.cpp
for case in 'position/fen.cpp:#include "../movegen/movegen.h"' \
            'movegen/order.cpp:#include "eval/eval.h"' \
            'tests/position/fen_test.cpp:#include "movegen/movegen.h"' \
            'tests/reference.h:#include "movegen/movegen.h"'; do
    file=${case%%:*}
    cp "$scratch/$file" "$scratch/saved" 2>/dev/null || : >"$scratch/saved"
    echo "${case#*:}" >>"$scratch/$file"
    if check_tree "$scratch" >/dev/null; then
        echo "FAIL: the checker passed an upward include in $file"
        fail=1
    fi
    mv "$scratch/saved" "$scratch/$file"
done
if ! check_tree "$scratch" >/dev/null; then
    echo "FAIL: the checker refused a tree whose includes point down"
    fail=1
fi

check_tree "$root" || fail=1
[ "$fail" -eq 0 ] && echo "includes point down"
exit $fail
