#!/usr/bin/env bash
# UCI's "ucinewgame": the search that follows it owes nothing to the ones
# before, so it counts exactly the nodes that the same search counts in a
# freshly started engine; without it, the tables of the earlier searches
# change the counts. Times and speeds are left out of the comparison.
# Usage: uci_test.sh ENGINE PERFT DATA_DIR
set -u
engine=$(readlink -f "$1")
# Each search is let finish before the next line: a line that comes during
# a search is read at once, and one for the engine at rest ends the search.
session=$(readlink -f "$(dirname "$0")/../tools/uci_session.sh")
. "$(dirname "$0")/../tools/failures.sh"
cd "$work" || exit 1

# The info lines of the last search in the output, without time and nps.
last_search() {
    awk '/^bestmove/ { if (++n == want) exit } /^info depth 1 / { lines = "" } /^info depth/ && / score / { lines = lines $0 "\n" }
         END { printf "%s", lines }' want="$1" |
        sed -E 's/ nps [0-9]+//; s/ time [0-9]+//'
}

search='position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4
go depth 6'
before='position startpos moves e2e4 e7e5
go depth 6
position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4
go depth 4'

run() { printf 'uci\n%s\nquit\n' "$1" | timeout 60 bash "$session" "$engine" >"$2" 2>&1; }
run "$search" fresh.out
run "$before
ucinewgame
$search" cleared.out
run "$before
$search" kept.out

fresh=$(last_search 1 <fresh.out)
[ -n "$fresh" ] || fail "no info lines from the fresh engine: $(cat fresh.out)"
[ "$(last_search 3 <cleared.out)" = "$fresh" ] ||
    fail "after ucinewgame the search differs from a fresh engine's:
$(diff <(echo "$fresh") <(last_search 3 <cleared.out))"
# Nor does a search of several lines leave anything behind once the
# option is back at one line.
run "setoption name MultiPV value 3
$before
setoption name MultiPV value 1
ucinewgame
$search" multi.out
[ "$(last_search 3 <multi.out)" = "$fresh" ] ||
    fail "after MultiPV 3, MultiPV 1 and ucinewgame the search differs from a fresh engine's:
$(diff <(echo "$fresh") <(last_search 3 <multi.out))"
grep -q ' multipv 3 ' multi.out || fail "MultiPV 3 gave no third line: $(cat multi.out)"
# The comparison can tell: without ucinewgame the counts differ.
[ "$(last_search 3 <kept.out)" != "$fresh" ] ||
    fail "without ucinewgame the search counts as a fresh engine's; the test shows nothing"

finish "uci: ucinewgame searches as a fresh engine"
