#!/usr/bin/env bash
# The analysis judge against runs of real xboard analysing tests/analysis/
# game.pgn (a sound engine; one that played moves while analysing, so that
# xboard took them back and its later moves were refused) and against copies
# changed in one place each.
# Usage: judge_test.sh [ENGINE PERFT DATA_DIR] (the arguments are not used)
set -u
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$here/fixtures
game=$here/game.pgn
. "$here/../tools/judge_check.sh"

# check NAME DIR GAME EXPECT TEXT: EXPECT sound or faulty; TEXT must be in
# the judge's output ("" for nothing).
check() {
    local name=$1 dir=$2 pgn=$3 expect=$4 text=$5 out status
    out=$(bash "$here/judge.sh" "$dir" "$pgn")
    status=$?
    verdict "$name" "$expect" "$text" "$out" $status
}
copy() {
    rm -rf "${work:?}/$2"
    cp -r "$fixtures/$1" "$work/$2"
    echo "$work/$2"
}

check "sound analysis" "$fixtures/sound" "$game" sound "58 positions of 58 reached"
check "moves while analysing" "$fixtures/engine-moves" "$game" faulty 'the engine sent 3 move(s) while analysing, the first "move e7e6"'
check "took back by xboard" "$fixtures/engine-moves" "$game" faulty '("Undoing extra move")'
check "later moves refused" "$fixtures/engine-moves" "$game" faulty 'the engine answered "Illegal move: h7h6"'
check "positions skipped" "$fixtures/engine-moves" "$game" faulty "xboard showed the engine 3 positions of the game's 58"

# The mated last position has no thinking line: right for the game as
# saved, a fault for a game that does not end there in mate.
sed 's/29\. Ra3# /29. Ra3 /; s/{Xboard adjudication: Checkmate} 1-0/*/; s/^\[Result "1-0"\]/[Result "*"]/' "$game" >"$work/unfinished.pgn"
check "last position not mate" "$fixtures/sound" "$work/unfinished.pgn" faulty "no thinking line for the position after move(s) 57"

d=$(copy sound silent)
# No thinking line in the position after the eleventh move.
awk '/^[0-9]+ >first : [a-h][1-8][a-h][1-8]/ { n++ } !(n == 11 && /^[0-9]+ <first : +[0-9]+ /) { print }' \
    "$fixtures/sound/debug.log" >"$d/debug.log"
check "a position not analysed" "$d" "$game" faulty "no thinking line for the position after move(s) 11 of the game"

d=$(copy sound no-exit)
sed -i '/>first : exit$/d' "$d/debug.log"
echo "analysis did not end within 176 seconds" >"$d/unfinished"
check "end never reached" "$d" "$game" faulty 'never reached the end of the game (no "exit" sent)'

d=$(copy sound no-status)
sed -i '/<first : stat01: /d' "$d/debug.log"
check "no status line" "$d" "$game" faulty 'got no "stat01:" line'

d=$(copy sound bad-status)
sed -i '0,/<first : stat01: /s/<first : stat01: .*/<first : stat01: 12 -41 7/' "$d/debug.log"
check "status line malformed" "$d" "$game" faulty 'not in the form "stat01: TIME NODES DEPTH LEFT TOTAL MOVE": "stat01: 12 -41 7"'

d=$(copy sound glued)
# "." after the analysis answered without an end of line: the engine's next
# line is glued to it.
sed -i 's/^62326 <first : $/62326 <first : \n62500 <first : stat01: move e2e4/' "$d/debug.log"
check "a status line taking the next line" "$d" "$game" faulty '"stat01: move e2e4"'

d=$(copy sound refused-on-stderr)
echo "Illegal move: e2e4" >>"$d/xboard.err"
check "a move refused on standard error" "$d" "$game" faulty "the engine reported: Illegal move: e2e4"

d=$(copy sound crashed)
echo 1 >"$d/status"
check "xboard ended by itself" "$d" "$game" faulty "xboard ended by itself with status 1"

finish "analysis judge: all checks passed"
