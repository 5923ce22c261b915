#!/usr/bin/env bash
# The judge of the steps in xboard against a run with a sound engine and
# copies of it changed in one place each, as a faulty engine would have it.
# Usage: judge_test.sh [ENGINE PERFT DATA_DIR] (the arguments are not used)
set -u
here=$(cd "$(dirname "$0")" && pwd)
sound=$here/fixtures/sound
. "$here/../tools/judge_check.sh"
# check NAME DIR EXPECT TEXT: EXPECT sound or faulty; TEXT must be in the
# judge's output ("" for nothing).
check() {
    local name=$1 dir=$2 expect=$3 text=$4 out status
    out=$(bash "$here/judge.sh" "$dir")
    status=$?
    verdict "$name" "$expect" "$text" "$out" $status
}
# changed NAME SED: a copy of the run whose debug log went through SED.
changed() {
    rm -rf "${work:?}/$1"
    cp -r "$sound" "$work/$1"
    sed -i -e "$2" "$work/$1/debug.log"
    echo "$work/$1"
}

check "every step sound" "$sound" sound "6 steps; 4 engine moves"

d=$(changed movenow-kept '/^5374 <first : move d7d5$/a 5374 <first : UNKNOWN COMMAND: ?')
check "Move Now's ? left over" "$d" faulty 'the engine answered "UNKNOWN COMMAND: ?"'
d=$(changed movenow-unanswered '/^5369 >first : ?$/a 5370 <first : Illegal move: ?')
check "Move Now not answered by a move" "$d" faulty 'Move Now ("?") was not answered by a move; first came "Illegal move: ?"'
d=$(changed moved-analysing '/^28401 >first : b1c3$/a 28500 <first : move d8d7\nUndoing extra move from first, gameMode 4\n28500 >first : undo')
check "a move while analysing" "$d" faulty "the engine moved 1 time(s) while analysing"
check "taken back by xboard" "$d" faulty '("Undoing extra move")'
d=$(changed silent-after-undo '/^31158 >first : undo$/,/^32797 >first : c2c3$/{/<first : *[0-9]/d}')
check "no analysis after the undo" "$d" faulty "1 of 4 analysed positions got no thinking line"
d=$(changed hint '/^13893 <first : move d5e4$/a 14000 >first : hint\n14000 <first : Hint: f3g5')
check "a hint" "$d" sound ""
d=$(changed no-hint '/^13893 <first : move d5e4$/a 14000 >first : hint')
check "no hint after the engine's move" "$d" faulty '"hint" got no "Hint: MOVE"'
d=$(changed glued '/^36852 >first : exit$/a 36900 >first : .\n36900 <first : \n49390 <first : stat01: move e4f3')
check "a status line taking the engine's move" "$d" faulty '"stat01: move e4f3"'
d=$(changed setup-unanswered '/^49390 <first : move e4f3$/d')
check "no move in the set-up position" "$d" faulty "no move from the set-up position"
d=$(changed pipe '$a 60000 GameEnds(26, Error writing to first chess program, 2)')
check "pipe to the engine broken" "$d" faulty "Error writing to first chess program"

rm -rf "$work/stopped" && cp -r "$sound" "$work/stopped"
sed -i '/^step: done$/d' "$work/stopped/steps"
echo "person: no reply to Nf3 within 60 s" >>"$work/stopped/steps"
check "a step not done" "$work/stopped" faulty "the steps stopped: person: no reply to Nf3 within 60 s"

finish "person judge: all checks passed"
