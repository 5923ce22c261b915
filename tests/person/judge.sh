#!/usr/bin/env bash
# Judges what run.sh did in xboard as a person, from xboard's debug log.
#
# Usage: judge.sh DIR
#   DIR holds debug.log (xboard's -debug output), xboard.err (its standard
#   error, which is also the engine's) and steps (the steps run.sh took,
#   "step: done" at the end when it took them all)
# Prints "summary: ..." and one "problem: ..." line per fault; exit status 0
# when there is none.
#
# Faults: a step not done; any line the engine refused or called illegal, or
# an error it reported; a move the engine made while analysing (xboard then
# takes it back: "Undoing extra move"); no move right after Move Now ("?"
# answered by the move, nothing else first); no "Hint: MOVE" for "hint" (asked
# after the engine's move, when it has the reply it expects); an analysed
# position (after
# "analyze", a move or "undo") without a thinking line before xboard's next
# line; no move after the set-up position; a status line ("stat01:") not
# whole; a pipe to the engine broken.
set -u
dir=$1
log=$dir/debug.log
problems=()

grep -qx 'step: done' "$dir/steps" 2>/dev/null ||
    problems+=("the steps stopped: $(grep -v '^step: ' "$dir/steps" 2>/dev/null | tail -n 1)")
if [ -s "$log" ]; then
    grep -qaE '^[0-9]+ >first : accepted done' "$log" || problems+=("xboard did not read the engine's feature line")
    report=$(awk '
        /^[0-9]+ >first : / {
            s = $0; sub(/^[0-9]+ >first : /, "", s)
            if (s == "analyze") { analysing = 1; open = 1; lines = 0; positions++; next }
            if (analysing && (s ~ /^[a-h][1-8][a-h][1-8][qrbn]?$/ || s == "undo")) {
                if (open && lines == 0) silent++
                open = 1; lines = 0; positions++; next
            }
            if (analysing && s == "exit") { if (open && lines == 0) silent++; analysing = open = 0; next }
            if (s == "?") { movenow = 1; asked++; next }
            if (s ~ /^setboard / || s == "edit") { setup = 1; next }
            if (s == "hint") { hints_asked++; next }
            next
        }
        /^[0-9]+ <first : / {
            r = $0; sub(/^[0-9]+ <first : /, "", r)
            if (r ~ /^(Illegal move|Error|UNKNOWN COMMAND|tellusererror)/ && refused == "") refused = r
            # A status line left without its end of line takes the next line
            # of the engine, a move perhaps, into it.
            if (r ~ /^stat01:/ && r !~ /^stat01: +[0-9]+ +[0-9]+ +[0-9]+ +[0-9]+ +[0-9]+( +[^ ]+)? *$/ && badstat == "") badstat = r
            if (r ~ /^ *-?[0-9]+[.&]? +-?[0-9]+ +-?[0-9]+ +-?[0-9]+( |$)/) { if (analysing) lines++; thinking++; next }
            if (r ~ /^Hint: [a-h][1-8][a-h][1-8][qrbn]?$/) hints++
            if (r ~ /^move /) {
                moves++
                if (analysing) analysed_moves++
                if (movenow == 1) answered++
                if (setup) setup_moves++
            }
            # After "?", the move is the answer; an empty line or the
            # statistics line may follow it, nothing else may come first.
            if (movenow == 1 && r !~ /^move / && r != "" && r !~ /^kibitz /) { movenow = 0; late = r }
            if (r ~ /^move /) movenow = 0
            next
        }
        /Undoing extra move/ { undone++ }
        /exited unexpectedly|Error (writing to|reading from)/ { if (broken == "") broken = $0 }
        END {
            print "moves " moves + 0; print "thinking " thinking + 0
            print "positions " positions + 0; print "silent " silent + 0
            print "analysed_moves " analysed_moves + 0; print "asked " asked + 0
            print "answered " answered + 0; print "late " late
            print "setup " setup + 0; print "setup_moves " setup_moves + 0
            print "hints_asked " hints_asked + 0; print "hints " hints + 0
            print "badstat " badstat
            print "undone " undone + 0; print "refused " refused; print "broken " broken
        }' "$log")
    value() { sed -n "s/^$1 //p" <<<"$report"; }
    [ -z "$(value refused)" ] || problems+=("the engine answered \"$(value refused)\"")
    [ "$(value undone)" -eq 0 ] || problems+=("xboard took back $(value undone) move(s) the engine made (\"Undoing extra move\")")
    [ "$(value analysed_moves)" -eq 0 ] || problems+=("the engine moved $(value analysed_moves) time(s) while analysing")
    [ "$(value silent)" -eq 0 ] || problems+=("$(value silent) of $(value positions) analysed positions got no thinking line")
    late=$(value late)
    [ "$(value asked)" -eq 0 ] || [ "$(value answered)" -ge 1 ] ||
        problems+=("Move Now (\"?\") was not answered by a move${late:+; first came \"$late\"}")
    [ "$(value hints_asked)" -eq 0 ] || [ "$(value hints)" -ge 1 ] ||
        problems+=("\"hint\" got no \"Hint: MOVE\" after the engine's own move")
    [ "$(value setup)" -eq 0 ] || [ "$(value setup_moves)" -ge 1 ] || problems+=("no move from the set-up position")
    [ -z "$(value badstat)" ] || problems+=("a status line not in the form \"stat01: TIME NODES DEPTH LEFT TOTAL MOVE\": \"$(value badstat)\"")
    [ -z "$(value broken)" ] || problems+=("xboard: $(value broken)")
else
    problems+=("no debug log")
fi
refused=$(grep -aE '^(Illegal move|UNKNOWN COMMAND|Error)' "$dir/xboard.err" 2>/dev/null | head -n 2)
[ -z "$refused" ] || problems+=("the engine reported: ${refused//$'\n'/ | }")

echo "summary: $(grep -c '^step: ' "$dir/steps" 2>/dev/null) steps; $(value moves 2>/dev/null) engine moves, $(value thinking 2>/dev/null) thinking lines, $(value positions 2>/dev/null) positions analysed; screenshots: $(cd "$dir" && ls -- *.png 2>/dev/null | paste -sd ' ')"
for p in "${problems[@]}"; do
    echo "problem: $p"
done
[ ${#problems[@]} -eq 0 ]
