#!/usr/bin/env bash
# A match of the engine against Debian's fairymax under real xboard, headless
# (-noGUI under a private Xvfb display). xboard is the referee: it tests every
# move and every result claim, keeps both clocks and sends "time" and "otim".
# Our engine plays White in the odd games and Black in the even ones, and
# ponders in the second pair of every four games, so both colours are played
# with and without pondering.
#
# A game counts as abnormal when it did not end by mate, stalemate, a draw
# rule or the long-game adjudication: an illegal move, a false claim, a time
# forfeit, a crash, a hang or stall (the game's time bound ran out), or a
# protocol line either side refused.
#
# With -u the engine speaks UCI: xboard runs Debian's polyglot (the
# UCI-to-xboard adapter), and polyglot runs the engine. The games are judged
# alike, and polyglot's log in addition for engine lines that refuse input.
#
# With -9 the games are Chess960 (xboard's fischerandom, a random set-up for
# each game). -O picks the opponent: fairymax, Debian's stockfish through
# polyglot (one thread), or the engine itself over UCI through polyglot.
#
# Usage: run.sh [-u] [-9] [-n] [-O OPPONENT] [-e ENGINE] [-o DIR] [-t MOVES/SECONDS | -s SECONDS] [-i INC] [-x OPTIONS] [-X OPTIONS] [-j JOBS] [GAMES]
#   -u      the engine in UCI mode behind polyglot
#   -9      Chess960 games
#   -n      no pondering in any game
#   OPPONENT  fairymax (default), stockfish or self
#   ENGINE  the engine binary (default build/quorvane of this checkout)
#   DIR     where the games are kept (default build/match): match.pgn, and per
#           game the PGN, xboard's debug log and its error output
#   MOVES/SECONDS  time control (default 40/10: 40 moves in 10 seconds)
#   SECONDS  a fixed time per move instead (xboard's -st): each move must come
#            within it
#   INC     an increment in seconds (fractions allowed) instead of moves per
#           control: SECONDS for the whole game, INC more after each move
#   OPTIONS with -u, UCI options of the engine, NAME=VALUE,NAME=VALUE
#           (e.g. Threads=4,Hash=512)
#   -X      the same for the opponent over UCI (stockfish or self), e.g.
#           UCI_LimitStrength=true,UCI_Elo=1800
#   JOBS    games played at once (default 1)
#   GAMES   number of games (default 4)
# Exit status 0 only when every game was played and ended normally.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

engine=$root/build/quorvane
out=$root/build/match
tc=40/10
st=""
jobs=1
games=4
uci=0
inc=""
options=""
opponent_options=""
no_ponder=0
chess960=0
opponent=fairymax
# Games still running after this many moves are adjudicated drawn, which
# bounds the length of a game.
long_game=100

usage() { sed -n '/^# Usage:/,/^# Exit/p' "$0" | sed 's/^# \{0,1\}//'; }
while getopts u9nO:e:o:t:s:i:x:X:j:h opt; do
    case $opt in
    u) uci=1 ;;
    9) chess960=1 ;;
    n) no_ponder=1 ;;
    O) opponent=$OPTARG ;;
    e) engine=$OPTARG ;;
    o) out=$OPTARG ;;
    t) tc=$OPTARG ;;
    s) st=$OPTARG ;;
    i) inc=$OPTARG ;;
    x) options=$OPTARG ;;
    X) opponent_options=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) usage; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] && games=$1
if ! [[ $games =~ ^[1-9][0-9]*$ && $jobs =~ ^[1-9][0-9]*$ && $tc =~ ^([1-9][0-9]*)/([1-9][0-9]*)$ ]]; then
    usage
    exit 2
fi
tc_moves=${BASH_REMATCH[1]}
tc_seconds=${BASH_REMATCH[2]}
if [ -n "$st" ] && ! [[ $st =~ ^[1-9][0-9]*$ ]]; then
    usage
    exit 2
fi
if [ -n "$inc" ] && ! [[ $inc =~ ^[0-9]+(\.[0-9]+)?$ ]]; then
    usage
    exit 2
fi

. "$root/tests/tools/display.sh"
. "$root/tests/tools/games.sh"
xboard=$(find_tool xboard xboard) || exit 1
case $opponent in
fairymax)
    FAIRYMAX=$(find_tool fairymax fairymax) || exit 1
    export FAIRYMAX ;;
stockfish) stockfish=$(find_tool stockfish stockfish) || exit 1 ;;
self) ;;
*) usage; exit 2 ;;
esac
if [ $uci -eq 1 ] || [ "$opponent" != fairymax ]; then polyglot=$(find_tool polyglot polyglot) || exit 1; fi
[ -x "$engine" ] || { echo "match: engine $engine not found; build it first" >&2; exit 1; }
engine=$(readlink -f "$engine")
case $engine in *[[:space:]]*) echo "match: the engine path must not hold spaces: $engine" >&2; exit 1 ;; esac

rm -rf "$out"
mkdir -p "$out"
out=$(readlink -f "$out")
case $out in *[[:space:]]*) echo "match: the output folder's path must not hold spaces: $out" >&2; exit 1 ;; esac

# A display of our own.
start_display "$out" || exit 1

# Both clocks together spend at most this much in a game that reaches the
# long-game limit; the rest of the bound is start-up and slack.
sessions=$(((long_game + tc_moves - 1) / tc_moves + 1))
game_bound=$((2 * sessions * tc_seconds + 60))
[ -n "$st" ] && game_bound=$((2 * long_game * st + 60))

ours_white() { [ $(($1 % 2)) -eq 1 ]; }

# polyglot_ini FILE ENGINE DIR LOG [ENGINE_OPTIONS]: the adapter's settings.
polyglot_ini() {
    cat >"$1" <<EOF
[PolyGlot]
EngineCommand = $2
EngineDir = $3
Log = true
LogFile = $4
Book = false
[Engine]
${5:-}
EOF
}
ponders() { [ $no_ponder -eq 0 ] && [ $((($1 - 1) / 2 % 2)) -eq 1 ]; }
# ini_options NAME=VALUE,...: the same as polyglot's [Engine] lines.
ini_options() { tr , '\n' <<<"$1" | sed -n 's/^\([^=]*\)=\(.*\)$/\1 = \2/p'; }

play_game() {
    local i=$1 dir=$out/game-$i clock
    if [ -n "$st" ]; then
        clock=(-st "$((st / 60)):$(printf %02d $((st % 60)))")
    else
        clock=(-tc "$((tc_seconds / 60)):$(printf %02d $((tc_seconds % 60)))" -mps "$tc_moves")
    fi
    [ -n "$inc" ] && clock=(-tc "$((tc_seconds / 60)):$(printf %02d $((tc_seconds % 60)))" -inc "$inc")
    mkdir -p "$dir/engine" "$dir/opponent" "$dir/home"
    local first=$engine second=$here/fairymax.sh
    if [ $uci -eq 1 ]; then
        # polyglot starts the engine in its working directory and logs both
        # sides of the conversation.
        polyglot_ini "$dir/polyglot.ini" "$engine" "$dir/engine" "$dir/polyglot.log" "$(ini_options "$options")"
        first="$polyglot $dir/polyglot.ini"
    fi
    case $opponent in
    stockfish)
        polyglot_ini "$dir/opponent.ini" "$stockfish" "$dir/opponent" "$dir/opponent.log" "Threads = 1
Hash = 16
$(ini_options "$opponent_options")"
        second="$polyglot $dir/opponent.ini" ;;
    self)
        polyglot_ini "$dir/opponent.ini" "$engine" "$dir/opponent" "$dir/opponent.log" "$(ini_options "$opponent_options")"
        second="$polyglot $dir/opponent.ini" ;;
    esac
    local variant=()
    [ $chess960 -eq 1 ] && variant=(-variant fischerandom)
    local args=(-noGUI -xexit -mm -saveSettingsOnExit false
        -fcp "$first" -fd "$dir/engine"
        -scp "$second" -sd "$dir/opponent"
        "${variant[@]}" "${clock[@]}"
        -autoCallFlag true -testClaims true -checkMates false -materialDraws false
        -adjudicateDrawMoves "$long_game" -pgnExtendedInfo true
        -sgf "$dir/game.pgn" -debug -nameOfDebugFile "$dir/debug.log")
    # xboard sends its own cores and memory settings, which polyglot turns into
    # Threads and Hash: they must say the same as the options given.
    local threads hash
    threads=$(tr , '\n' <<<"$options" | sed -n 's/^Threads=//p')
    hash=$(tr , '\n' <<<"$options" | sed -n 's/^Hash=//p')
    [ -n "$threads" ] && args+=(-smpCores "$threads")
    [ -n "$hash" ] && args+=(-defaultHashSize "$hash")
    ours_white "$i" || args+=(-fb)
    if ponders "$i"; then args+=(-ponder); else args+=(-xponder); fi
    (cd "$dir" && HOME=$dir/home DISPLAY=:$display timeout -k 10 "$game_bound" \
        "$xboard" "${args[@]}" >"$dir/xboard.out" 2>"$dir/xboard.err" </dev/null)
    echo $? >"$dir/status"
}

play_games "$games" "$jobs"

wins=0 losses=0 draws=0 abnormal=0
abnormal_list=()
: >"$out/match.pgn"
for i in $(seq "$games"); do
    dir=$out/game-$i
    [ -s "$dir/game.pgn" ] && cat "$dir/game.pgn" >>"$out/match.pgn"
    colour=black
    ours_white "$i" && colour=white
    ponder=0
    ponders "$i" && ponder=1
    verdict=$(bash "$here/judge.sh" "$dir" "$colour" "$ponder" $st)
    normal=$?
    summary=$(sed -n 's/^summary: //p' <<<"$verdict")
    if [ $normal -eq 0 ]; then
        echo "game $i: $summary"
        case $(sed -n 's/^score: //p' <<<"$verdict") in
        win) wins=$((wins + 1)) ;;
        loss) losses=$((losses + 1)) ;;
        draw) draws=$((draws + 1)) ;;
        esac
    else
        abnormal=$((abnormal + 1))
        echo "game $i: $summary  ABNORMAL"
        abnormal_list+=("game $i: $(sed -n 's/^problem: //p' <<<"$verdict" | paste -sd ';' | sed 's/;/; /g') [$dir]")
    fi
done

echo "match: $games games, +$wins -$losses =$draws, $abnormal abnormal endings"
for line in "${abnormal_list[@]}"; do
    echo "  abnormal: $line"
done
echo "games saved in $out/match.pgn"
[ "$abnormal" -eq 0 ]
