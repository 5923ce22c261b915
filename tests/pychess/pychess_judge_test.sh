#!/usr/bin/env bash
# PyChess's judge against the logs of two real games with the hint pane on
# (a sound engine; one whose analyser moved and refused the empty board) and
# against copies of the sound log changed in one place each.
# Usage: judge_test.sh [ENGINE PERFT DATA_DIR] (the arguments are not used)
set -u
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$here/fixtures
python=/usr/bin/python3
. "$here/../tools/judge_check.sh"
# check NAME LOG MOVES EXPECT TEXT: EXPECT sound or faulty; TEXT must be in
# the judge's output ("" for nothing).
check() {
    local name=$1 log=$2 moves=$3 expect=$4 text=$5 out status
    out=$(cd "$here" && "$python" judge.py "$log" "$moves" Quorvane)
    status=$?
    verdict "$name" "$expect" "$text" "$out" $status
}
# changed NAME SED: a copy of the sound log that went through SED.
changed() {
    sed -e "$2" "$fixtures/sound.log" >"$work/$1.log"
    echo "$work/$1.log"
}
# The hint analyser's process, and a line it sent at a moment of the game.
analyser="('Quorvane', '11:12:56.105')"
said() { printf '11:10:57.200 %s DEBUG: %s' "$analyser" "$1"; }

check "sound game" "$fixtures/sound.log" 6 sound "13 positions analysed"
check "analyser moves" "$fixtures/engine-moves.log" 2 faulty "PyChess discarded an engine's move 60 time(s)"
check "empty board refused in a box" "$fixtures/engine-moves.log" 2 faulty "shows in a box 7 time(s)"
# The spy pane on too: its analyser is given each position with the other
# side to move, and after 5...gxh1=Q+ that is Black to move with White in
# check, which the engine refused with an error box.
check "spy: a position with the side not to move in check" "$fixtures/spy-check.log" 6 faulty \
    "first at 11:37:21.334: tellusererror Illegal position"
check "spy: both analysers judged" "$fixtures/spy-check.log" 6 faulty "2 analysing; 25 positions analysed"
check "fewer moves than asked" "$fixtures/sound.log" 7 faulty "the engine played 6 of its 7 moves"

d=$(changed box "/^11:10:57.181 .*DEBUG: setboard 8\/8\/8\/8\/8\/8\/8\/8 w - - 0 1\$/,+2{/^\$/a $(said 'tellusererror Illegal position')
}")
check "error box" "$d" 6 faulty "tellusererror Illegal position"
d=$(changed hidden "/^11:10:57.181 .*DEBUG: setboard 8\/8\/8\/8\/8\/8\/8\/8 w - - 0 1\$/,+2{/^\$/a $(said 'tellusererror Illegal position: 8/8/8/8/8/8/8/8 w - - 0 1')
}")
check "an error PyChess hides" "$d" 6 sound ""
d=$(changed illegal "/^11:10:57.181 .*DEBUG: setboard 8\/8\/8\/8\/8\/8\/8\/8 w - - 0 1\$/,+2{/^\$/a 11:10:57.200 $analyser WARNING: __parseLine: illegal move: line=\"Illegal move: e2e4\", board=x
}")
check "a line called illegal" "$d" 6 faulty "the engine called a line illegal"
# The analyser's lines in the position after 1. e4 taken out.
d=$(changed silent "/^11:10:57.181 .*setboard rnbqkbnr\/pppppppp\/8\/8\/4P3/,/^11:10:59.147 /{/DEBUG: *[0-9]\+ \+-\?[0-9]\+ \+[0-9]\+ \+[0-9]\+ /d}")
check "a position without a hint" "$d" 6 faulty "1 of 13 positions got no thinking line from the hint analyser, the first rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"
check "no log" "$work/none.log" 6 faulty "PyChess wrote no log"

finish "pychess judge: all checks passed"
