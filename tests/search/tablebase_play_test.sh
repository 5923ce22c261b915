#!/usr/bin/env bash
# Won endgames played out: the engine with the 3-4 piece tables against
# Debian's stockfish without them, king, bishop and knight against king and
# queen against rook. The engine must mate before the fifty-move rule or a
# repetition ends the game as a draw. stockfish referees as well: after each
# move it gives the position's FEN (half-move count) and whether the side to
# move is in check, and "bestmove (none)" says it has no move.
# Usage: tablebase_play_test.sh ENGINE PERFT DATA_DIR
set -u
engine=$(readlink -f "$1")
data=$(readlink -f "$3")
. "$(dirname "$0")/../tools/failures.sh"
cd "$work" || exit 1

if ! "$engine" --help | grep -q '^Endgame tables: Syzygy'; then
    echo "tablebase play: this build has no endgame tables, nothing to play"
    exit 0
fi
tables=$(readlink -f "${QUORVANE_SYZYGY:-$data/../../../shared/syzygy}")
[ -f "$tables/KBNvK.rtbw" ] || { echo "FAIL: no endgame tables at $tables (set QUORVANE_SYZYGY)"; exit 1; }
opponent=$(command -v stockfish || echo /usr/games/stockfish)
[ -x "$opponent" ] || { echo "FAIL: Debian's stockfish, the opponent, is not installed"; exit 1; }

# Both engines over pipes of their own: ours on fd 3/4, the opponent on 5/6.
mkfifo ours.in ours.out them.in them.out
"$engine" <ours.in >ours.out 2>ours.err &
ours_pid=$!
"$opponent" <them.in >them.out 2>/dev/null &
them_pid=$!
exec 3>ours.in 4<ours.out 5>them.in 6<them.out
trap 'kill $ours_pid $them_pid 2>/dev/null; rm -rf "$work"' EXIT

# expect FD PATTERN: reads lines until one matches; it is left in $line.
expect() {
    while IFS= read -r -t 120 -u "$1" line; do
        [[ $line =~ $2 ]] && return 0
    done
    return 1
}

printf 'uci\nsetoption name SyzygyPath value %s\nisready\n' "$tables" >&3
expect 4 '^readyok' || fail "the engine does not start"
printf 'uci\nisready\n' >&5
expect 6 '^readyok' || fail "the opponent does not start"

# play FEN WINNER: plays the game from FEN, the engine for the side WINNER
# (w or b). Succeeds when the engine mates in time.
play() {
    local fen=$1 us=$2 moves="" side=${1#* } ply=0 clock seen=() best
    side=${side%% *}
    while [ $ply -lt 400 ]; do
        # The referee: the position, its half-move count and the check.
        printf 'position fen %s moves %s\nd\n' "$fen" "$moves" >&5
        expect 6 '^Fen: ' || { fail "$fen: no answer from the referee"; return; }
        local now=${line#Fen: }
        expect 6 '^Checkers:' || { fail "$fen: no answer from the referee"; return; }
        local checkers=${line#Checkers:}
        clock=$(cut -d' ' -f5 <<<"$now")
        if [ "$clock" -gt 100 ]; then
            fail "$fen: the fifty-move rule draws the game after$moves"
            return
        fi
        local placement=${now% * *}
        seen+=("$placement")
        if [ "$(printf '%s\n' "${seen[@]}" | grep -cxF "$placement")" -ge 3 ]; then
            fail "$fen: a threefold repetition draws the game after$moves"
            return
        fi
        if [ "$side" = "$us" ]; then
            printf 'position fen %s moves %s\ngo depth 6\n' "$fen" "$moves" >&3
            expect 4 '^bestmove ' || { fail "$fen: no move from the engine after$moves"; return; }
        else
            printf 'go depth 10\n' >&5
            expect 6 '^bestmove ' || { fail "$fen: no move from the opponent after$moves"; return; }
        fi
        best=$(cut -d' ' -f2 <<<"$line")
        if [ "$best" = "(none)" ] || [ "$best" = 0000 ]; then
            if [ "$side" != "$us" ] && [ -n "${checkers// /}" ]; then
                echo "ok: $fen mated after $ply plies:$moves"
            else
                fail "$fen: the game ends without a mate for the engine after$moves"
            fi
            return
        fi
        moves="$moves $best"
        ply=$((ply + 1))
        [ "$side" = w ] && side=b || side=w
    done
    fail "$fen: no result in $ply plies"
}

# The engine to move and the hardest of each: the lone king in the middle
# and the bishop's corner far; the rook kept away from its king.
play '8/8/8/4k3/8/8/8/KBN5 w - - 0 1' w
play '8/8/8/3k4/8/2K5/8/n6b b - - 0 1' b
play '8/8/8/8/3kr3/8/8/KQ6 w - - 0 1' w
play '7Q/8/1r6/8/4k3/8/8/3K4 w - - 0 1' w
[ ! -s ours.err ] || fail "the engine wrote on standard error: $(cat ours.err)"
echo quit >&3
echo quit >&5
finish "tablebase play: the engine wins KBNK and KQKR against a defender without tables"
