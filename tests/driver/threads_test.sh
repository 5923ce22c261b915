#!/usr/bin/env bash
# Search threads over the protocols, as interfaces use them: the thread count
# and the table size changed between searches, searches stopped early, ended
# by themselves and cut short by "quit"; every move the engine names (best
# move, expected reply) is legal by Debian's stockfish, and one thread gives
# the same search again after "ucinewgame" or "Clear Hash".
# Usage: threads_test.sh ENGINE PERFT DATA_DIR
set -u
engine=$(readlink -f "$1")
. "$(dirname "$0")/../tools/failures.sh"
cd "$work" || exit 1
oracle=$(command -v stockfish || echo /usr/games/stockfish)

# Positions of all kinds: the start, open middle games, castling and en
# passant to hand, a check to answer, promotions, a bare endgame.
positions=(
    "startpos"
    "fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4"
    "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
    "fen rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3"
    "fen rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3"
    "fen 8/2P5/8/8/8/5k2/6p1/4K3 w - - 0 1"
    "fen 8/8/4k3/8/8/4K3/4P3/8 w - - 0 1"
    "fen r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8"
)

# Many short searches with 1 to 8 threads and tables of several sizes; the
# line before each "go" names its position for the check below.
{
    echo uci
    i=0
    for threads in 4 1 3 8 2 8; do
        echo "setoption name Threads value $threads"
        echo "setoption name Hash value $((1 << (i % 6)))"
        for p in "${positions[@]}"; do
            echo "position $p"
            case $((i % 4)) in
            0) echo "go movetime 40" ;;
            1) echo "go depth 6" ;;
            2) echo "go nodes 20000" ;;
            3) echo "go infinite"; sleep 0.05; echo stop ;;
            esac
            i=$((i + 1))
        done
    done
    echo isready
    sleep 0.2
    echo quit
} | timeout 300 "$engine" >stress.out 2>&1
status=$?
[ "$status" -eq 0 ] || fail "the stress run ended with status $status"
searches=$((6 * ${#positions[@]}))
moves=$(grep -c '^bestmove ' stress.out)
[ "$moves" -eq "$searches" ] || fail "$moves best moves for $searches searches"
grep -q '^readyok' stress.out || fail "no readyok after the searches"

# Each best move and expected reply against stockfish's legal moves.
legal_moves() { # position -> the legal moves, one a line
    printf 'position %s\ngo perft 1\nquit\n' "$1" | timeout 20 "$oracle" 2>/dev/null |
        sed -n 's/^\([a-h][1-8][a-h][1-8][qrbn]*\): 1$/\1/p'
}
mapfile -t best < <(sed -n 's/^bestmove \([^ ]*\).*/\1/p' stress.out)
mapfile -t reply < <(sed -n 's/^bestmove [^ ]*\( ponder \([^ ]*\)\)\{0,1\}.*/\2/p' stress.out)
checked=0
for ((k = 0; k < ${#best[@]}; k++)); do
    p=${positions[$((k % ${#positions[@]}))]}
    if ! legal_moves "$p" | grep -qx "${best[$k]}"; then
        fail "search $((k + 1)): bestmove ${best[$k]} is not legal in $p"
        continue
    fi
    checked=$((checked + 1))
    if [ -n "${reply[$k]}" ]; then
        after="$p moves ${best[$k]}"
        legal_moves "$after" | grep -qx "${reply[$k]}" ||
            fail "search $((k + 1)): ponder ${reply[$k]} after ${best[$k]} is not legal in $p"
    fi
done
[ "$checked" -eq "$searches" ] || fail "only $checked of $searches best moves checked"

# "quit" while 8 threads search: the program ends at once with status 0.
{
    printf 'uci\nsetoption name Threads value 8\nposition startpos\ngo infinite\n'
    sleep 0.5
    echo quit
    sleep 30
} | timeout 20 "$engine" >quit.out 2>&1
status=$?
[ "$status" -eq 0 ] || fail "quit during an 8-thread search: status $status (124: it did not end)"
grep -q '^bestmove' quit.out && fail "quit during a search still printed a bestmove"

# xboard: "cores" and "memory", then a game move and an analysis with 4 threads.
{
    printf 'xboard\nprotover 2\ncores 4\nmemory 64\nnew\nsd 6\ngo\n'
    sleep 2
    printf 'force\nanalyze\n'
    sleep 0.5
    printf 'exit\nquit\n'
} | timeout 60 "$engine" >xboard.out 2>&1
[ $? -eq 0 ] || fail "the xboard run with 4 threads did not end well: $(tail -n 3 xboard.out)"
xmove=$(sed -n 's/^move \(.*\)/\1/p' xboard.out | head -n 1)
legal_moves startpos | grep -qx "$xmove" || fail "xboard with 4 threads played '$xmove'"

# One thread repeats itself: the same search after ucinewgame, and after
# Clear Hash, counts the same nodes and plays the same move as the first.
# Each search is let finish before the next line, which would end it.
coproc ENGINE { timeout 300 "$engine" 2>&1; }
send() { printf '%s\n' "$@" >&"${ENGINE[1]}"; }
wait_for() { # PREFIX: reads lines into repeat.out up to one that starts so
    local line
    while IFS= read -r -t 120 line <&"${ENGINE[0]}"; do
        printf '%s\n' "$line" >>repeat.out
        [[ $line == "$1"* ]] && return 0
    done
    return 1
}
search=("position fen r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8" "go depth 9")
send uci "setoption name Threads value 4" "${search[@]}"
wait_for bestmove || fail "no bestmove from the 4-thread search"
send "setoption name Threads value 1" ucinewgame "${search[@]}"
wait_for bestmove || fail "no bestmove after ucinewgame"
send ucinewgame "${search[@]}"
wait_for bestmove || fail "no bestmove after the second ucinewgame"
send "setoption name Clear Hash" "${search[@]}"
wait_for bestmove || fail "no bestmove after Clear Hash"
send quit
wait "$ENGINE_PID" 2>/dev/null
mapfile -t runs < <(awk '/^info depth 9 /{line=$0} /^bestmove/{print line " " $0}' repeat.out |
    sed -E 's/ nps [0-9]+//; s/ time [0-9]+//')
if [ "${#runs[@]}" -ne 4 ]; then
    fail "expected 4 searches to depth 9, got ${#runs[@]}: $(cat repeat.out)"
else
    [ "${runs[1]}" = "${runs[2]}" ] || fail "one thread after ucinewgame differs: ${runs[1]} / ${runs[2]}"
    [ "${runs[1]}" = "${runs[3]}" ] || fail "one thread after Clear Hash differs: ${runs[1]} / ${runs[3]}"
fi

finish "threads: $searches searches with 1 to 8 threads, every move legal"
