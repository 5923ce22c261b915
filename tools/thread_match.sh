#!/usr/bin/env bash
# A match of the engine against itself under real xboard, headless (-noGUI
# under a private Xvfb display): xboard's first engine searches with several
# threads ("cores N" in its init string), the second with one. Both are the
# same binary. xboard is the referee: it tests every move and every claim,
# keeps both clocks and sends "time" and "otim".
#
# Each game starts from one of the openings below (8 plies each, played from
# a PGN file xboard loads), each opening twice with the colours swapped; the
# threaded side is White in the odd games. Pondering is off, so that each
# side uses only its own threads.
#
# A game is abnormal when it did not end by mate, stalemate, a draw rule,
# resignation or the long-game adjudication: a time forfeit, an illegal move,
# a false claim, a crash (xboard sees the engine exit), a hang (the game's
# time bound ran out), a line either engine refused, or a side that was not
# given the thread count it should have had.
#
# Usage: thread_match.sh [-e ENGINE] [-o DIR] [-t MOVES/SECONDS] [-c CORES] [-j JOBS] [GAMES]
#   ENGINE  the engine binary (default build/quorvane of this checkout)
#   DIR     where the games are kept (default build/thread_match): match.pgn,
#           openings.pgn, results.txt, and per game the PGN, xboard's debug log
#           and its error output
#   MOVES/SECONDS  time control (default 40/5: 40 moves in 5 seconds)
#   CORES   threads of the first engine (default 4); the second has one
#   JOBS    games played at once (default 2; a game keeps CORES+1 cores busy)
#   GAMES   number of games (default 200)
# Prints one line per game, then wins/draws/losses of the threaded side, its
# score and the Elo difference with a 95% interval (from the trinomial
# standard deviation of the game scores).
# Exit status 0 only when every game was played and ended normally.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

engine=$root/build/quorvane
out=$root/build/thread_match
tc=40/5
cores=4
jobs=2
games=200
# Games still running after this many moves are adjudicated drawn, which
# bounds the length of a game.
long_game=150

usage() { sed -n '/^# Usage:/,/^# Exit/p' "$0" | sed 's/^# \{0,1\}//'; }
while getopts e:o:t:c:j:h opt; do
    case $opt in
    e) engine=$OPTARG ;;
    o) out=$OPTARG ;;
    t) tc=$OPTARG ;;
    c) cores=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) usage; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] && games=$1
if ! [[ $games =~ ^[1-9][0-9]*$ && $jobs =~ ^[1-9][0-9]*$ && $cores =~ ^[1-9][0-9]*$ &&
    $tc =~ ^([1-9][0-9]*)/([1-9][0-9]*)$ ]]; then
    usage
    exit 2
fi
tc_moves=${BASH_REMATCH[1]}
tc_seconds=${BASH_REMATCH[2]}

. "$root/tests/tools/display.sh"
. "$root/tests/tools/games.sh"
xboard=$(find_tool xboard xboard) || exit 1
[ -x "$engine" ] || { echo "thread_match: engine $engine not found; build it first" >&2; exit 1; }
engine=$(readlink -f "$engine")
case $engine in *[[:space:]]*) echo "thread_match: the engine path must not hold spaces: $engine" >&2; exit 1 ;; esac

rm -rf "$out"
mkdir -p "$out"
out=$(readlink -f "$out")
case $out in *[[:space:]]*) echo "thread_match: the output folder's path must not hold spaces: $out" >&2; exit 1 ;; esac

# Common openings, 8 plies each, in coordinate notation (which xboard's PGN
# reader takes); each was checked legal move by move.
openings=(
    "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6"
    "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 c2c3 g8f6"
    "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6"
    "e2e4 c7c5 g1f3 b8c6 d2d4 c5d4 f3d4 g7g6"
    "e2e4 c7c5 b1c3 b8c6 g2g3 g7g6 f1g2 f8g7"
    "e2e4 e7e6 d2d4 d7d5 b1c3 g8f6 c1g5 f8e7"
    "e2e4 e7e6 d2d4 d7d5 e4e5 c7c5 c2c3 b8c6"
    "e2e4 c7c6 d2d4 d7d5 b1c3 d5e4 c3e4 c8f5"
    "e2e4 c7c6 d2d4 d7d5 e4e5 c8f5 g1f3 e7e6"
    "e2e4 d7d5 e4d5 d8d5 b1c3 d5a5 d2d4 g8f6"
    "e2e4 g8f6 e4e5 f6d5 d2d4 d7d6 g1f3 g7g6"
    "e2e4 d7d6 d2d4 g8f6 b1c3 g7g6 f2f4 f8g7"
    "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6 c1g5 f8e7"
    "d2d4 d7d5 c2c4 c7c6 g1f3 g8f6 b1c3 d5c4"
    "d2d4 d7d5 c2c4 d5c4 g1f3 g8f6 e2e3 e7e6"
    "d2d4 g8f6 c2c4 e7e6 b1c3 f8b4 e2e3 e8g8"
    "d2d4 g8f6 c2c4 g7g6 b1c3 f8g7 e2e4 d7d6"
    "d2d4 g8f6 c2c4 g7g6 b1c3 d7d5 c4d5 f6d5"
    "d2d4 g8f6 c2c4 e7e6 g1f3 b7b6 g2g3 c8b7"
    "d2d4 g8f6 c2c4 c7c5 d4d5 e7e6 b1c3 e6d5"
    "d2d4 f7f5 g2g3 g8f6 f1g2 g7g6 g1f3 f8g7"
    "c2c4 e7e5 b1c3 g8f6 g1f3 b8c6 g2g3 d7d5"
    "c2c4 c7c5 b1c3 b8c6 g2g3 g7g6 f1g2 f8g7"
    "g1f3 d7d5 g2g3 g8f6 f1g2 e7e6 e1g1 f8e7"
    "e2e4 e7e5 f2f4 e5f4 g1f3 g7g5 h2h4 g5g4"
    "e2e4 e7e5 g1f3 b8c6 d2d4 e5d4 f3d4 g8f6"
    "e2e4 e7e5 g1f3 g8f6 f3e5 d7d6 e5f3 f6e4"
    "d2d4 d7d5 c1f4 g8f6 e2e3 c7c5 c2c3 b8c6"
    "e2e4 c7c5 g1f3 e7e6 d2d4 c5d4 f3d4 a7a6"
    "d2d4 g8f6 c2c4 e7e6 g2g3 d7d5 f1g2 f8e7"
    "e2e4 e7e5 b1c3 g8f6 f2f4 d7d5 f4e5 f6e4"
    "b2b3 e7e5 c1b2 b8c6 e2e3 d7d5 f1b5 f8d6"
    "e2e4 c7c5 c2c3 g8f6 e4e5 f6d5 d2d4 c5d4"
    "d2d4 g8f6 g1f3 e7e6 c1g5 h7h6 g5h4 f8e7"
    "c2c4 g8f6 b1c3 e7e6 e2e4 d7d5 e4e5 d5d4"
    "e2e4 e7e5 g1f3 b8c6 b1c3 g8f6 f1b5 f8b4"
    "d2d4 d7d5 c2c4 e7e6 b1c3 c7c6 e2e3 g8f6"
    "e2e4 c7c5 g1f3 d7d6 f1b5 c8d7 b5d7 d8d7"
    "d2d4 e7e6 c2c4 f8b4 c1d2 d8e7 g1f3 g8f6"
    "e2e4 b7b6 d2d4 c8b7 f1d3 e7e6 g1f3 c7c5"
)
for i in "${!openings[@]}"; do
    printf '[Event "Opening %d"]\n[Result "*"]\n\n' $((i + 1))
    read -ra m <<<"${openings[$i]}"
    printf '1. %s %s 2. %s %s 3. %s %s 4. %s %s *\n\n' "${m[@]}"
done >"$out/openings.pgn"

start_display "$out" || exit 1

sessions=$(((long_game + tc_moves - 1) / tc_moves + 1))
game_bound=$((2 * sessions * tc_seconds + 60))

threaded_white() { [ $(($1 % 2)) -eq 1 ]; }
opening_of() { echo $(((($1 - 1) / 2) % ${#openings[@]} + 1)); }

play_game() {
    local i=$1
    local dir=$out/game-$i
    mkdir -p "$dir/threaded" "$dir/single" "$dir/home"
    local args=(-noGUI -xexit -mm -saveSettingsOnExit false
        -fcp "$engine" -fd "$dir/threaded" -fn "Quorvane ${cores}T"
        -scp "$engine" -sd "$dir/single" -sn "Quorvane 1T"
        -firstInitString "new\nrandom\ncores $cores\n"
        -secondInitString "new\nrandom\ncores 1\n"
        -tc "$((tc_seconds / 60)):$(printf %02d $((tc_seconds % 60)))" -mps "$tc_moves"
        -lgf "$out/openings.pgn" -lgi "$(opening_of "$i")"
        -xponder -autoCallFlag true -testClaims true -checkMates false -materialDraws false
        -adjudicateDrawMoves "$long_game" -pgnExtendedInfo true
        -sgf "$dir/game.pgn" -debug -nameOfDebugFile "$dir/debug.log")
    threaded_white "$i" || args+=(-fb)
    (cd "$dir" && HOME=$dir/home DISPLAY=:$display timeout -k 10 "$game_bound" \
        "$xboard" "${args[@]}" >"$dir/xboard.out" 2>"$dir/xboard.err" </dev/null)
    echo $? >"$dir/status"
}

# Prints "score: win|loss|draw|none" (for the threaded side), "summary: ..."
# and a "problem: ..." line per reason the game is abnormal.
judge() {
    local i=$1
    local dir=$out/game-$i colour=black problems=() result="" term="" text="" line
    threaded_white "$i" && colour=white
    local status
    status=$(cat "$dir/status" 2>/dev/null || echo "?")
    if [ -s "$dir/game.pgn" ]; then
        while IFS= read -r line || [ -n "$line" ]; do
            line=${line%$'\r'}
            if [[ $line =~ ^\[Result\ \"(.*)\"\]$ ]]; then
                result=${BASH_REMATCH[1]}
            elif [[ ! $line =~ ^\[ ]]; then
                text+=" $line"
            fi
        done <"$dir/game.pgn"
        if [[ $text =~ \{([^{}]*)\}[[:space:]]*(1-0|0-1|1/2-1/2|\*)[[:space:]]*$ ]]; then
            term=${BASH_REMATCH[1]}
        else
            problems+=("the saved game has no termination comment")
        fi
    else
        problems+=("no game saved")
    fi
    if [ "$status" = 124 ]; then
        problems+=("xboard was stopped when the game ran past its time bound (hang or stall)")
    elif [ "$status" != 0 ]; then
        problems+=("xboard exit status $status")
    fi
    local normal_re='^((White|Black) mates|Stalemate|Draw by [Rr]epetition|Draw by [Ff]ifty [Mm]ove [Rr]ule|Insufficient material|(White|Black) resigns|Xboard adjudication: (Checkmate|Stalemate|50-move rule|Insufficient mating material|repetition|long game)|XBoard adjudication: repetition draw)$'
    [ -z "$term" ] || [[ $term =~ $normal_re ]] || problems+=("ended by \"$term\"")
    local moves
    moves=$(sed 's/{[^}]*}//g' <<<"$text" | grep -oE '(^|[[:space:]])[0-9]+\.+ *[A-Za-z]' |
        tail -n 1 | tr -dc 0-9)
    if [ -s "$dir/debug.log" ]; then
        # A line xboard sends may hold several commands (the init string):
        # the lines after it without a prefix are its own. The last "cores"
        # each engine got is the one it searches with.
        local got
        got=$(awk '
            /^[0-9]+ >first ?: / { to = "first"; sub(/^[0-9]+ >first ?: /, "") }
            /^[0-9]+ >second ?: / { to = "second"; sub(/^[0-9]+ >second ?: /, "") }
            /^[0-9]+ <(first|second)/ { to = "" }
            /^[A-Z]/ { to = "" }
            to != "" && /^cores [0-9]+$/ { last[to] = $2 }
            END { print (last["first"] == "" ? "none" : last["first"]), (last["second"] == "" ? "none" : last["second"]) }
        ' "$dir/debug.log")
        [ "$got" = "$cores 1" ] ||
            problems+=("the engines were last sent cores $got (first, second), not $cores 1")
        local refused
        refused=$(grep -aE '^[0-9]+ <(first |second): (UNKNOWN COMMAND|Illegal move|Error)' "$dir/debug.log" | head -n 3)
        [ -z "$refused" ] || problems+=("an engine answered: ${refused//$'\n'/ | }")
        local broken
        broken=$(grep -ahiE 'exited unexpectedly|Error (writing to|reading from)' "$dir/debug.log" | head -n 1)
        [ -z "$broken" ] || problems+=("xboard: $broken")
    else
        problems+=("no debug log")
    fi
    refused=$(grep -aE '^(Illegal move|UNKNOWN COMMAND)' "$dir/xboard.err" 2>/dev/null | head -n 2)
    [ -z "$refused" ] || problems+=("an engine refused: ${refused//$'\n'/ | }")
    local score=none
    case "$colour:$result" in
    white:1-0 | black:0-1) score=win ;;
    white:0-1 | black:1-0) score=loss ;;
    *:1/2-1/2) score=draw ;;
    esac
    echo "score: $score"
    echo "summary: opening $(opening_of "$i"), ${cores}T $colour: ${result:-no result} {$term} after ${moves:-0} moves"
    local p
    for p in "${problems[@]}"; do echo "problem: $p"; done
}

play_games "$games" "$jobs"

wins=0 losses=0 draws=0 abnormal=0
abnormal_list=()
: >"$out/match.pgn"
: >"$out/games.txt"
for i in $(seq "$games"); do
    dir=$out/game-$i
    [ -s "$dir/game.pgn" ] && cat "$dir/game.pgn" >>"$out/match.pgn"
    verdict=$(judge "$i")
    summary=$(sed -n 's/^summary: //p' <<<"$verdict")
    case $(sed -n 's/^score: //p' <<<"$verdict") in
    win) wins=$((wins + 1)) ;;
    loss) losses=$((losses + 1)) ;;
    draw) draws=$((draws + 1)) ;;
    esac
    if grep -q '^problem: ' <<<"$verdict"; then
        abnormal=$((abnormal + 1))
        echo "game $i: $summary  ABNORMAL" >>"$out/games.txt"
        abnormal_list+=("game $i: $(sed -n 's/^problem: //p' <<<"$verdict" | paste -sd ';' | sed 's/;/; /g') [$dir]")
    else
        echo "game $i: $summary" >>"$out/games.txt"
    fi
done
cat "$out/games.txt"

# Abnormal games still count by their result (a time forfeit is a loss).
{
    echo "match: $games games, ${cores} threads against 1: +$wins -$losses =$draws, $abnormal abnormal endings"
    for line in "${abnormal_list[@]}"; do
        echo "  abnormal: $line"
    done
    read -r points n score low high elo elo_low elo_high < <(match_score "$wins" "$draws" "$losses")
    if [ "$points" = none ]; then
        echo "no scored games"
    else
        echo "score of $cores threads: $points/$n = $score% (95%: $low% .. $high%)"
        echo "Elo difference: $elo (95%: $elo_low .. $elo_high)"
    fi
    echo "games saved in $out/match.pgn"
} | tee "$out/results.txt"
[ "$abnormal" -eq 0 ]
