#!/usr/bin/env bash
# The perft tool's output format and its refusals. Arguments: engine, perft, data dir.
set -u
perft=$2
fail=0
errfile=$(mktemp)
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }

# Divide output: one "<move> <count>" line per root move, an empty line, the total.
out=$("$perft" 2)
check "start position has 20 root lines" '[ "$(printf "%s\n" "$out" | grep -cE "^[a-h][1-8][a-h][1-8] [0-9]+$")" -eq 20 ]'
check "empty line before the total" '[ "$(printf "%s\n" "$out" | tail -n 2 | head -n 1)" = "" ]'
check "total 400 alone on the last line" '[ "$(printf "%s\n" "$out" | tail -n 1)" = "400" ]'
check "first root move is a2a3 with 20" '[ "$(printf "%s\n" "$out" | head -n 1)" = "a2a3 20" ]'

# Promotions print their lower-case piece letter; the lines add up to the total.
out=$("$perft" 3 "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1")
sum=$(printf "%s\n" "$out" | grep -E "^[a-h][1-8]" | awk '{ s += $2 } END { print s }')
check "line counts add up to the total" '[ "$sum" = "$(printf "%s\n" "$out" | tail -n 1)" ]'
check "published depth-3 count" '[ "$(printf "%s\n" "$out" | tail -n 1)" = "9483" ]'
check "promotion moves written with a letter" 'printf "%s\n" "$out" | grep -qE "^g2g1q [0-9]+$"'
check "under-promotions listed" 'printf "%s\n" "$out" | grep -qE "^g2h1n [0-9]+$"'

# Bad depth or position: one line on standard error, nothing on standard output, non-zero exit.
for args in "0" "x" "64" "-1" "2 8/8/8/8/8/8/8/8_w" "2 rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN_w"; do
    depth=${args%% *}
    if [ "$args" = "$depth" ]; then set -- "$depth"; else set -- "$depth" "${args#* }"; fi
    fen=${2:-}
    if [ -n "$fen" ]; then
        stdout=$("$perft" "$depth" "${fen//_/ }" 2>"$errfile"); rc=$?
    else
        stdout=$("$perft" "$depth" 2>"$errfile"); rc=$?
    fi
    check "refuses '$args' with a non-zero exit" '[ $rc -ne 0 ]'
    check "refuses '$args' silently on standard output" '[ -z "$stdout" ]'
    check "refuses '$args' with one line on standard error" '[ "$(wc -l < "$errfile")" -eq 1 ]'
done
rm -f "$errfile"
[ $fail -eq 0 ] && echo "perft tool: format and refusals as expected"
exit $fail
