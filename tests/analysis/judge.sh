#!/usr/bin/env bash
# Judges an analysis of a saved game that xboard ran (run.sh): was every
# position analysed, and did the engine stay in step with xboard's board?
#
# Usage: judge.sh DIR GAME     judge the run kept in DIR of the saved GAME
#        judge.sh --plies GAME print the number of moves in GAME's first game
#   DIR holds debug.log (xboard's -debug output), xboard.err (its standard
#   error, which is also the engine's), status ("ended" when run.sh closed
#   xboard after the analysis, else xboard's exit status) and, when the
#   analysis did not end, a file "unfinished" saying why.
# Prints "summary: ..." and one "problem: ..." line per fault. Exit status 0
# when there is none.
#
# Sound analysis: xboard read the feature line; after "analyze" the engine
# sent at least one thinking line for every position xboard showed it (the
# start and one per move, but the last when the game ended in mate or
# stalemate: nothing to analyse there); xboard sent every move of the game
# and then "exit"; the engine sent no "move", refused nothing and reported no
# error; xboard never had to take back a move the engine made on its own
# ("Undoing extra move"), and the engine did not go away. When xboard asked
# for the search's status ("."), a "stat01:" line came back, and every status
# line in the log is whole.
set -u

# The moves of the first game of a PGN file, one per line: tags, comments,
# variations, move numbers, annotation glyphs and the result left out.
game_moves() {
    awk '
        /^\[Event / { games++ } games > 1 { exit }
        /^[[:space:]]*\[/ { next }
        { text = text " " $0 }
        END {
            gsub(/\{[^}]*\}/, " ", text)
            gsub(/;[^\n]*/, " ", text)
            while (gsub(/\([^()]*\)/, " ", text)) {}
            gsub(/\$[0-9]+/, " ", text)
            gsub(/[0-9]+\.+/, " ", text)
            n = split(text, tok, /[[:space:]]+/)
            for (i = 1; i <= n; i++)
                if (tok[i] != "" && tok[i] !~ /^(1-0|0-1|1\/2-1\/2|\*)$/) print tok[i]
        }' "$1"
}

if [ "${1:-}" = --plies ]; then
    game_moves "$2" | wc -l
    exit 0
fi
dir=$1 game=$2
problems=()

plies=$(game_moves "$game" | wc -l)
last=$(game_moves "$game" | tail -n 1)
# A game that ended with no legal move leaves its last position unanalysed.
# The termination comment tells a stalemate; a mate is also marked on the move.
terminal=0
[[ $last == *'#' ]] && terminal=1
grep -aqiE '\{[^}]*(stalemate|checkmate|mates)[^}]*\}[[:space:]]*(1-0|0-1|1/2-1/2)' "$game" && terminal=1

status=$(cat "$dir/status" 2>/dev/null || echo "?")
[ -e "$dir/unfinished" ] && problems+=("$(paste -sd ';' "$dir/unfinished")")
case $status in
ended | 0) ;;
*) problems+=("xboard ended by itself with status $status") ;;
esac

if [ -s "$dir/debug.log" ]; then
    grep -qaE '^[0-9]+ >first : accepted done' "$dir/debug.log" ||
        problems+=("xboard did not read the engine's feature line")
    # One line per position with the number of thinking lines it got, then
    # the totals; the engine's lines are counted in the position xboard had
    # shown it when it logged them.
    report=$(awk '
        /^[0-9]+ >first : / {
            s = $0; sub(/^[0-9]+ >first : /, "", s)
            # xboard loads the game with "new" and "force", and may send the
            # first moves before "analyze".
            if (!started && s == "new") { pos = 0; next }
            if (s ~ /^(usermove )?[a-h][1-8][a-h][1-8][qrbn]?$/) { pos++; lines[pos] = 0; next }
            if (s == "analyze" && !started) { started = 1; analysing = 1; first = pos; lines[pos] = 0; next }
            if (!analysing) next
            if (s == "exit") { analysing = 0; exited = 1; next }
            if (s == ".") { stats_asked++; next }
            others = others (others == "" ? "" : " | ") s
            next
        }
        /^[0-9]+ <first : / {
            r = $0; sub(/^[0-9]+ <first : /, "", r)
            if (r ~ /^move /) { moves++; if (moved == "") moved = r }
            if (r ~ /^(Illegal move|Error|UNKNOWN COMMAND|tellusererror)/ && refused == "") refused = r
            # A status line is whole wherever it comes: one left without its
            # end of line takes the next line of the engine into it.
            if (r ~ /^stat01:/) {
                if (r ~ /^stat01: +[0-9]+ +[0-9]+ +[0-9]+ +[0-9]+ +[0-9]+( +[^ ]+)? *$/) stats++
                else if (badstat == "") badstat = r
            }
            if (!analysing) next
            if (r ~ /^ *-?[0-9]+[.&]? +-?[0-9]+ +-?[0-9]+ +-?[0-9]+( |$)/) lines[pos]++
            next
        }
        /Undoing extra move/ { undone++ }
        /exited unexpectedly|Error (writing to|reading from)/ { if (broken == "") broken = $0 }
        END {
            if (started) for (p = first; p <= pos; p++) print "position " p " " lines[p]
            print "first " first + 0
            print "started " started + 0
            print "exited " exited + 0
            print "positions " pos + 1
            print "moves " moves + 0
            print "moved " moved
            print "refused " refused
            print "undone " undone + 0
            print "broken " broken
            print "stats " stats + 0
            print "asked " stats_asked + 0
            print "badstat " badstat
            print "others " others
        }' "$dir/debug.log")
    value() { sed -n "s/^$1 //p" <<<"$report"; }
    positions=$(value positions)
    if [ "$(value started)" != 1 ]; then
        problems+=("xboard never sent \"analyze\"")
    else
        [ "$(value exited)" = 1 ] || problems+=("xboard never reached the end of the game (no \"exit\" sent)")
        [ "$positions" -eq $((plies + 1)) ] ||
            problems+=("xboard showed the engine $positions positions of the game's $((plies + 1))")
        analysed=$((plies + 1 - terminal))
        missing=$(awk -v n="$analysed" '$1 == "position" && $2 < n && $3 == 0 { printf "%s%d", (m++ ? " " : ""), $2 }' <<<"$report")
        [ -z "$missing" ] || problems+=("no thinking line for the position after move(s) $missing of the game (0: the start)")
    fi
    [ "$(value moves)" -eq 0 ] || problems+=("the engine sent $(value moves) move(s) while analysing, the first \"$(value moved)\"")
    [ -z "$(value refused)" ] || problems+=("the engine answered \"$(value refused)\"")
    [ "$(value undone)" -eq 0 ] || problems+=("xboard took back $(value undone) move(s) the engine made (\"Undoing extra move\")")
    [ -z "$(value broken)" ] || problems+=("xboard: $(value broken)")
    [ "$(value asked)" -eq 0 ] || [ "$(value stats)" -gt 0 ] ||
        problems+=("xboard asked for the search's status (\".\") $(value asked) time(s) and got no \"stat01:\" line")
    [ -z "$(value badstat)" ] || problems+=("a status line not in the form \"stat01: TIME NODES DEPTH LEFT TOTAL MOVE\": \"$(value badstat)\"")
    [ -z "$(value others)" ] || problems+=("xboard sent lines that this judge does not know during the analysis: $(value others)")
else
    problems+=("no debug log")
fi
refused=$(grep -aE '^(Illegal move|UNKNOWN COMMAND|Error)' "$dir/xboard.err" 2>/dev/null | head -n 2)
[ -z "$refused" ] || problems+=("the engine reported: ${refused//$'\n'/ | }")

lines_total=$(awk '$1 == "position" { s += $3 } END { print s + 0 }' <<<"${report:-}")
echo "summary: ${positions:-0} positions of $((plies + 1)) reached, analysis from position $(value first 2>/dev/null || echo 0), $lines_total thinking lines, $(value stats 2>/dev/null || echo 0) status lines for $(value asked 2>/dev/null || echo 0) \".\"$([ "$terminal" = 1 ] && echo ", the last position without a legal move")"
for p in "${problems[@]}"; do
    echo "problem: $p"
done
[ ${#problems[@]} -eq 0 ]
