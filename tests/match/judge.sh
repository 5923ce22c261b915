#!/usr/bin/env bash
# Judges one game that xboard played and saved: did it end normally?
#
# Usage: judge.sh GAME_DIR COLOUR PONDER [SECONDS]
#   GAME_DIR  holds game.pgn (xboard's -sgf), debug.log (its -debug output),
#             xboard.err (its standard error, which is also the engines') and
#             status (xboard's exit status; 124 when the game's bound ran out);
#             with polyglot.ini (a UCI game behind polyglot) also polyglot.log
#   COLOUR    white or black: the colour our engine (xboard's first engine) had
#   PONDER    1 when pondering was switched on for our engine, else 0
#   SECONDS   the fixed time per move of the game (xboard's -st), if it had one
# Prints "score: win|loss|draw|none", "summary: ..." and one "problem: ..."
# line per reason the game is abnormal. Exit status 0 for a normal ending.
#
# Normal endings: mate, stalemate, the draw rules (claimed by either engine or
# adjudicated by xboard, which checks every claim), the long-game adjudication,
# the opponent's resignation and the opponent's time forfeit (fairymax
# oversteps a fixed second per move when the machine is busy). Everything else
# is abnormal: an illegal move, a false claim, our engine's time forfeit (also
# how a crashed or stalled engine loses under -noGUI), a game that never
# ended, and any line our engine refused.
#
# Under a fixed time per move the debug log's times are judged too, beside
# xboard's own flag: each move of our engine must come within SECONDS of the
# line that had it think (the opponent's move or "go"), and
# the median move must take at least half of it: a fixed time per move is
# there to be used (a forced move or a mate found may come sooner).
set -u
dir=$1 colour=$2 ponder=$3 st=${4:-}

problems=()
white="" black="" result="" term="" moves=0 text=""
status=$(cat "$dir/status" 2>/dev/null || echo "?")

if [ -s "$dir/game.pgn" ]; then
    while IFS= read -r line || [ -n "$line" ]; do
        line=${line%$'\r'}
        if [[ $line =~ ^\[([A-Za-z]+)\ \"(.*)\"\]$ ]]; then
            case ${BASH_REMATCH[1]} in
            White) white=${BASH_REMATCH[2]} ;;
            Black) black=${BASH_REMATCH[2]} ;;
            Result) result=${BASH_REMATCH[2]} ;;
            esac
        else
            text+=" $line"
        fi
    done <"$dir/game.pgn"
    # xboard ends the move text with the termination comment and the result.
    if [[ $text =~ \{([^{}]*)\}[[:space:]]*(1-0|0-1|1/2-1/2|\*)[[:space:]]*$ ]]; then
        term=${BASH_REMATCH[1]}
        ending=${BASH_REMATCH[2]}
        # A comment with the last move's score and depth is no termination.
        if [[ $term =~ ^[+-]?[0-9.]+/[0-9]+( [0-9.]+)?$ ]]; then
            problems+=("the saved game has no termination comment")
            term=""
        fi
        [ "$ending" = "$result" ] ||
            problems+=("the Result tag \"$result\" differs from the move text's $ending")
    else
        problems+=("the saved game has no termination comment")
    fi
    moves=$(sed 's/{[^}]*}//g' <<<"$text" | grep -oE '(^|[[:space:]])[0-9]+\.+ *[A-Za-z]' |
        tail -n 1 | tr -dc 0-9)
    moves=${moves:-0}
else
    problems+=("no game saved")
fi
if [ "$status" = 124 ]; then
    problems+=("xboard was stopped when the game ran past its time bound (hang or stall)")
elif [ "$status" != 0 ]; then
    problems+=("xboard exit status $status")
fi

if [ "$colour" = white ]; then ours=$white theirs=$black; else ours=$black theirs=$white; fi
if [ -s "$dir/game.pgn" ]; then
    case ${ours,,} in
    *quorvane*) ;;
    *) problems+=("our engine is not $colour in the saved game (White \"$white\", Black \"$black\")") ;;
    esac
fi

normal_re='^((White|Black) mates|Stalemate|Draw by [Rr]epetition|Draw by [Ff]ifty [Mm]ove [Rr]ule|Insufficient material|Draw by insufficient material|Xboard adjudication: (Checkmate|Stalemate|50-move rule|Insufficient mating material|repetition|long game)|XBoard adjudication: repetition draw)$'
if [ -n "$term" ]; then
    if [[ $term =~ $normal_re ]]; then
        case $term in
        *"White mates") expected=1-0 ;;
        *"Black mates") expected=0-1 ;;
        *Checkmate) expected=$([ "$result" = 0-1 ] && echo 0-1 || echo 1-0) ;;
        *) expected=1/2-1/2 ;;
        esac
        [ "$result" = "$expected" ] || problems+=("\"$term\" scored $result")
    elif [[ $term =~ ^(White|Black)\ resigns$ ]] && [ "${BASH_REMATCH[1],,}" != "$colour" ] &&
        [ "$result" = "$([ "$colour" = white ] && echo 1-0 || echo 0-1)" ]; then
        : # the opponent gave up
    elif [[ $term =~ ^(White|Black)\ wins\ on\ time$ ]] && [ "${BASH_REMATCH[1],,}" = "$colour" ] &&
        [ "$result" = "$([ "$colour" = white ] && echo 1-0 || echo 0-1)" ]; then
        : # the opponent's flag fell
    else
        problems+=("ended by \"$term\"")
    fi
fi

# The conversation as xboard logged it: lines our engine refused, broken
# pipes, and the clock commands that must have been sent.
if [ -s "$dir/debug.log" ]; then
    # xboard answers a feature line it has read with "accepted" for each
    # feature; without it, it waits and falls back to the old protocol.
    if ! grep -qaE '^[0-9]+ >first : accepted done' "$dir/debug.log"; then
        glued=$(grep -aE '^[0-9]+ <first : .+feature ' "$dir/debug.log" | head -n 1 | sed -E 's/^[0-9]+ <first : //')
        problems+=("xboard did not read our feature line${glued:+; it came after other output on its line: \"$glued\"}")
    fi
    refused=$(grep -aE '^[0-9]+ <first : (UNKNOWN COMMAND|Illegal move|Error)' "$dir/debug.log" | head -n 3)
    [ -z "$refused" ] || problems+=("our engine answered: ${refused//$'\n'/ | }")
    broken=$(grep -ahiE 'exited unexpectedly|Error (writing to|reading from)' "$dir/debug.log" | head -n 1)
    [ -z "$broken" ] || problems+=("xboard: $broken")
    grep -qaE '^[0-9]+ >first : time -?[0-9]+' "$dir/debug.log" || problems+=("xboard sent no \"time\" to our engine")
    grep -qaE '^[0-9]+ >first : otim -?[0-9]+' "$dir/debug.log" || problems+=("xboard sent no \"otim\" to our engine")
    # xboard sends "hard" and then "easy" to switch pondering off; the last
    # of the two counts.
    last=$(grep -aE '^[0-9]+ >first : (hard|easy)$' "$dir/debug.log" | tail -n 1)
    if [ "$ponder" = 1 ]; then
        [[ $last == *hard ]] || problems+=("pondering was not switched on")
    else
        [[ $last != *hard ]] || problems+=("pondering was switched on")
    fi
    if [ -n "$st" ]; then
        # Milliseconds from the last line xboard sent our engine to its move.
        times=$(awk '
            /^[0-9]+ >first : / { sent = $1 + 0; next }
            /^[0-9]+ <first : move / { print $1 - sent }' "$dir/debug.log")
        if [ -n "$times" ]; then
            read -r count median longest over < <(sort -n <<<"$times" | awk -v limit=$((st * 1000)) '
                { t[NR] = $1; if ($1 > limit) over++ }
                END { print NR, t[int((NR + 1) / 2)], t[NR], over + 0 }')
            move_times=", moves in ${median} ms (median), ${longest} ms at most"
            [ "$over" -eq 0 ] || problems+=("$over of our engine's $count moves took longer than $st s, the longest $longest ms")
            [ $((2 * median)) -ge $((st * 1000)) ] ||
                problems+=("our engine's median move took $median ms of the $st s it had")
        else
            problems+=("no move of our engine in the debug log")
        fi
    fi
else
    problems+=("no debug log")
fi
# Our engine reports a move or command it refuses on its standard error,
# which is xboard's.
refused=$(grep -aE '^(Illegal move|UNKNOWN COMMAND): ' "$dir/xboard.err" 2>/dev/null | head -n 2)
[ -z "$refused" ] || problems+=("our engine refused: ${refused//$'\n'/ | }")

# Behind polyglot (run.sh -u) our engine speaks UCI and says what input it
# refuses in "info string" lines, which polyglot's log keeps.
if [ -f "$dir/polyglot.ini" ]; then
    if [ -s "$dir/polyglot.log" ]; then
        grep -qaE '^[0-9.]+ Engine->Adapter: uciok' "$dir/polyglot.log" ||
            problems+=("our engine sent no uciok (polyglot's log)")
        # What loading endgame tables found (interfaces send a default
        # folder at every start) is information, not a refused line.
        refused=$(grep -aE '^[0-9.]+ Engine->Adapter: info string' "$dir/polyglot.log" |
            grep -avE 'Engine->Adapter: info string endgame tables: ' | head -n 2 |
            sed -E 's/^[0-9.]+ Engine->Adapter: //')
        [ -z "$refused" ] || problems+=("our engine answered polyglot: ${refused//$'\n'/ | }")
    else
        problems+=("no polyglot log")
    fi
fi

score=none
case "$colour:$result" in
white:1-0 | black:0-1) score=win ;;
white:0-1 | black:1-0) score=loss ;;
*:1/2-1/2) score=draw ;;
esac
mode="no ponder"
if [ "$ponder" = 1 ]; then
    # Thinking lines of a ponder search show the expected reply in parentheses.
    mode="ponder, $(grep -caE '^[0-9]+ <first : +[0-9]+ +-?[0-9]+ +[0-9]+ +[0-9]+ +\(' "$dir/debug.log" 2>/dev/null) ponder lines"
fi
echo "score: $score"
echo "summary: ${ours:-our engine} ($colour, $mode) vs ${theirs:-the opponent}: ${result:-no result} {$term} after $moves moves${move_times:-}"
for p in "${problems[@]}"; do
    echo "problem: $p"
done
[ ${#problems[@]} -eq 0 ]
