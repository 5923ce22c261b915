#!/usr/bin/env bash
# "go perft" over UCI with UCI_Chess960 on, against the counts of Debian's
# stockfish in perft-chess960.epd: the castling positions and middle games
# at the deepest depth within a budget, and every 40th start set-up. Each
# answer is one "move: count" line per root move, an empty line and
# "Nodes searched: N", the lines adding up to it. Where stockfish is
# installed, the root moves and their counts are compared with its own at
# depth 2, castling written alike as the king taking its rook.
# Usage: chess960_perft_test.sh ENGINE PERFT DATA_DIR
set -u
engine=$(readlink -f "$1")
data=$(readlink -f "$3")/perft-chess960.epd
. "$(dirname "$0")/../tools/failures.sh"
cd "$work" || exit 1
budget=400000

# FEN, depth and count of each line compared.
awk -F' ;' -v budget=$budget '
    /^#/ || NF < 2 { next }
    ++n <= 960 && n % 40 != 1 { next }
    {
        depth = 0
        for (i = 2; i <= NF; i++) {
            split($i, f, " ")
            if (f[2] + 0 <= budget) { depth = substr(f[1], 2); count = f[2] }
        }
        printf "%s\t%s\t%s\n", $1, depth, count
    }' "$data" >cases
{
    echo uci
    echo "setoption name UCI_Chess960 value true"
    while IFS=$'\t' read -r fen depth count; do
        echo "position fen $fen"
        echo "go perft $depth"
    done <cases
    echo quit
} | timeout 600 "$engine" >out 2>err
[ -s err ] && fail "standard error: $(head -n 3 err)"

# The answers in order, one per case, each up to its "Nodes searched" line.
awk 'seen { print > ("answer" k + 1); if (/^Nodes searched: /) k++ } /^uciok$/ { seen = 1 }' out
i=0
while IFS=$'\t' read -r fen depth count; do
    i=$((i + 1))
    [ -f "answer$i" ] || { fail "$fen: no answer"; continue; }
    total=$(sed -n 's/^Nodes searched: //p' "answer$i")
    [ "$total" = "$count" ] || fail "$fen depth $depth: $total nodes, stockfish counts $count"
    [ -z "$(tail -n 2 "answer$i" | head -n 1)" ] || fail "$fen: no empty line before the total"
    lines=$(head -n -2 "answer$i")
    bad=$(grep -cvE '^[a-h][1-8][a-h][1-8][qrbn]?: [0-9]+$' <<<"$lines")
    [ "$bad" -eq 0 ] || fail "$fen: $bad lines not of the form 'move: count'"
    sum=$(awk -F': ' '{ s += $2 } END { print s + 0 }' <<<"$lines")
    [ "$sum" = "$total" ] || fail "$fen: the lines add up to $sum, not $total"
done <cases

stockfish=$(command -v stockfish || ls /usr/games/stockfish 2>/dev/null)
if [ -n "$stockfish" ]; then
    # The root moves and counts at depth 2, sorted. The engine is asked in
    # one pipe; stockfish counts in a thread of its own, so the answer is
    # waited for before its input ends.
    divide() {
        if [ "$1" = "$engine" ]; then
            printf 'uci\nsetoption name UCI_Chess960 value true\nposition fen %s\ngo perft 2\nquit\n' "$2" |
                timeout 60 "$engine" 2>/dev/null
        else
            coproc oracle { timeout 60 "$stockfish" 2>/dev/null; }
            printf 'uci\nsetoption name UCI_Chess960 value true\nposition fen %s\ngo perft 2\n' "$2" >&"${oracle[1]}"
            while IFS= read -r reply <&"${oracle[0]}"; do
                echo "$reply"
                case $reply in "Nodes searched"*) break ;; esac
            done
            echo quit >&"${oracle[1]}"
            wait "$oracle_PID" 2>/dev/null
        fi | grep -E '^[a-h][1-8][a-h][1-8][qrbn]?: [0-9]+$' | sort
    }
    while IFS= read -r line; do
        fen=${line%% ;*}
        ours=$(divide "$engine" "$fen")
        theirs=$(divide "$stockfish" "$fen")
        [ -n "$theirs" ] && [ "$ours" = "$theirs" ] || fail "$fen: root moves differ from stockfish's:
$(diff <(echo "$ours") <(echo "$theirs"))"
    done < <(sed -n '/^# Castling rules/,/^# Middle games/p' "$data" | grep -v '^#')
    # Among them both castlings of the king on g1, taking its rooks.
    ours=$(divide "$engine" "1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1")
    grep -q '^g1h1: ' <<<"$ours" && grep -q '^g1b1: ' <<<"$ours" || fail "no g1h1 and g1b1 castling: $ours"
else
    echo "stockfish not installed: root moves not compared"
fi

finish "chess960 perft: $(wc -l <cases) positions over UCI as stockfish counts them"
