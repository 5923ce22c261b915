#!/usr/bin/env bash
# The match's judge against games that real xboard played and saved (the
# fixtures: normal endings, and abnormal ones played by a test engine that
# moves illegally, stalls, or claims falsely), and against copies of them
# changed in one place each.
# Usage: judge_test.sh [ENGINE PERFT DATA_DIR] (the arguments are not used)
set -u
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$here/fixtures
. "$here/../tools/failures.sh"

# check NAME DIR COLOUR PONDER EXPECT SCORE TEXT [SECONDS]
#   EXPECT normal or abnormal; SCORE the expected score line (win, loss, draw,
#   none); TEXT must appear in the judge's output ("" for nothing); SECONDS
#   the game's fixed time per move, if it had one.
check() {
    local name=$1 dir=$2 colour=$3 ponder=$4 expect=$5 score=$6 text=$7 st=${8:-} out status
    out=$(bash "$here/judge.sh" "$dir" "$colour" "$ponder" $st)
    status=$?
    if [ "$expect" = normal ] && [ $status -ne 0 ]; then
        fail "$name: judged abnormal: $out"
    elif [ "$expect" = abnormal ] && [ $status -eq 0 ]; then
        fail "$name: judged normal: $out"
    fi
    grep -qx "score: $score" <<<"$out" || fail "$name: expected score $score in: $out"
    [ -z "$text" ] || grep -qF -- "$text" <<<"$out" || fail "$name: expected \"$text\" in: $out"
    if [ "$expect" = normal ] && grep -q '^problem:' <<<"$out"; then
        fail "$name: a normal game with problems listed: $out"
    fi
}

# A copy of a fixture to change.
copy() {
    rm -rf "${work:?}/$2"
    cp -r "$fixtures/$1" "$work/$2"
    echo "$work/$2"
}

# Games as xboard saved them.
check "mate as White, pondering" "$fixtures/mate-as-white-pondering" white 1 normal win "1-0 {White mates}"
check "mate as Black" "$fixtures/mate-as-black" black 0 normal win "0-1 {Black mates}"
check "long game adjudicated" "$fixtures/long-game-draw" white 0 normal draw "Xboard adjudication: long game"
check "illegal move" "$fixtures/forfeit-invalid-move" white 0 abnormal loss "Forfeit due to invalid move"
check "stalled engine" "$fixtures/loss-on-time" white 0 abnormal loss "Black wins on time"
# Our engine, pondering as Black at 40 moves in 5 seconds, over its time
# before the control.
check "time forfeit while pondering" "$fixtures/forfeit-on-time-pondering" black 1 abnormal loss "White wins on time"
check "false mate claim" "$fixtures/false-win-claim" white 0 abnormal loss "False win claim"
check "false draw claim" "$fixtures/false-draw-claim" white 0 abnormal loss "False draw claim"
# The feature line glued to the start-up prompt: xboard never read it, fell
# back to the old protocol and sent colour commands the engine refused.
check "feature line not read" "$fixtures/features-not-read" white 0 abnormal win "UNKNOWN COMMAND: black"
check "feature line after the prompt" "$fixtures/features-not-read" white 0 abnormal win \
    'it came after other output on its line: "> feature setboard=1'


# The colour and pondering settings must be those the games were started with.
check "wrong colour" "$fixtures/mate-as-black" white 0 abnormal loss "our engine is not white"
check "pondering off" "$fixtures/mate-as-black" black 1 abnormal win "pondering was not switched on"
check "pondering on" "$fixtures/mate-as-white-pondering" white 0 abnormal win "pondering was switched on"

# One change each.
d=$(copy mate-as-black hung)
rm "$d/game.pgn"
echo 124 >"$d/status"
check "no game, bound ran out" "$d" black 0 abnormal none "hang or stall"

d=$(copy mate-as-black exit-status)
echo 1 >"$d/status"
check "xboard failed" "$d" black 0 abnormal win "exit status 1"

d=$(copy mate-as-black refused-move)
printf 'Illegal move: e2e4\n\n' >>"$d/xboard.err"
check "move refused by our engine" "$d" black 0 abnormal win "our engine refused: Illegal move: e2e4"

d=$(copy mate-as-white-pondering wrong-result)
sed -i 's/^\[Result "1-0"\]/[Result "0-1"]/; s/{White mates} 1-0/{White mates} 0-1/' "$d/game.pgn"
check "mate scored for the mated side" "$d" white 1 abnormal loss "\"White mates\" scored 0-1"

d=$(copy mate-as-white-pondering tag-differs)
sed -i 's/^\[Result "1-0"\]/[Result "1\/2-1\/2"]/' "$d/game.pgn"
check "Result tag and move text differ" "$d" white 1 abnormal draw "differs from the move text"

d=$(copy mate-as-white-pondering opponent-resigns)
sed -i 's/{White mates} 1-0/{Black resigns} 1-0/' "$d/game.pgn"
check "the opponent resigns" "$d" white 1 normal win ""

d=$(copy mate-as-white-pondering opponent-flag)
sed -i 's/{White mates} 1-0/{White wins on time} 1-0/' "$d/game.pgn"
check "the opponent loses on time" "$d" white 1 normal win ""

d=$(copy mate-as-black we-resign)
sed -i 's/^\[Result "0-1"\]/[Result "1-0"]/; s/{Black mates} 0-1/{Black resigns} 1-0/' "$d/game.pgn"
check "our engine resigns" "$d" black 0 abnormal loss "ended by \"Black resigns\""

d=$(copy mate-as-black no-clock)
sed -i '/>first : time /d' "$d/debug.log"
check "no time sent" "$d" black 0 abnormal win "no \"time\""

d=$(copy mate-as-black no-termination)
sed -i 's/{Black mates} 0-1/0-1/' "$d/game.pgn"
check "no termination comment" "$d" black 0 abnormal win "no termination comment"

d=$(copy mate-as-black pipe-error)
echo '9999 GameEnds(26, Error writing to first chess program, 2)' >>"$d/debug.log"
check "broken pipe to our engine" "$d" black 0 abnormal win "Error writing to first chess program"

# A fixed second per move (xboard's -st 0:01, "st 1"), played by an engine
# that took it as a clock of one second for 40 moves: its moves came in about
# 30 ms. Without the fixed time the same game is normal.
check "fixed time per move not used" "$fixtures/fixed-time-unused" white 0 abnormal win \
    "median move took 28 ms of the 1 s" 1
check "the same game without a fixed time" "$fixtures/fixed-time-unused" white 0 normal win "" ""
d=$(copy fixed-time-unused over-time)
# The engine's fifth move 1.18 s after the opponent's (sent at 981).
sed -i 's/^1000 <first : move f3g5$/2164 <first : move f3g5/' "$d/debug.log"
check "one move over the fixed time" "$d" white 0 abnormal win "1 of our engine's 71 moves took longer than 1 s, the longest 1183 ms" 1
d=$(copy fixed-time-unused slow-and-fast)
# Every move of the engine 0.9 s after the line before it.
awk '/^[0-9]+ >first : / { t = $1 } /^[0-9]+ <first : move / { sub(/^[0-9]+/, t + 900) } { print }' \
    "$fixtures/fixed-time-unused/debug.log" >"$d/debug.log"
check "every move within the fixed time and using it" "$d" white 0 normal win "moves in 900 ms (median), 900 ms at most" 1

# A UCI game behind polyglot: the same game with polyglot's log (the start
# of a real one and its end) beside it.
uci_copy() {
    local d
    d=$(copy "$1" "$2")
    echo "[PolyGlot]" >"$d/polyglot.ini"
    cp "$fixtures/polyglot.log" "$d/polyglot.log"
    echo "$d"
}
d=$(uci_copy mate-as-black uci-normal)
check "UCI behind polyglot" "$d" black 0 normal win "0-1 {Black mates}"

d=$(uci_copy mate-as-black uci-refused)
sed -i '/Engine->Adapter: bestmove/i 1798110000.000 Engine->Adapter: info string position refused (illegal move 3, e2e5); the previous position stays' "$d/polyglot.log"
check "UCI: a position refused" "$d" black 0 abnormal win "our engine answered polyglot: info string position refused"

d=$(uci_copy mate-as-black uci-no-uciok)
sed -i '/Engine->Adapter: uciok/d' "$d/polyglot.log"
check "UCI: no uciok" "$d" black 0 abnormal win "no uciok"

d=$(uci_copy mate-as-black uci-no-log)
rm "$d/polyglot.log"
check "UCI: no polyglot log" "$d" black 0 abnormal win "no polyglot log"

finish "judge: all checks passed"
