#!/usr/bin/env bash
# The engine thinking, end to end over pipes: the thinking, move and
# statistics lines and how their fields relate, searches under "time" and
# "level", "quit" while thinking, pondering with everything that can arrive
# during it, and fixed-depth determinism across runs.
#
# These cases need answers read from the engine's own output (the move it
# ponders on, the line it expects), so they drive it interactively through a
# coprocess instead of a fixed transcript. Every wait has a generous bound;
# nothing is timed.
# Usage: thinking_test.sh ENGINE PERFT DATA_DIR
set -u
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
engine=$(absolute "$1")
perft=$(absolute "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/run" # working directory without a book file: the engine searches from the first move
failures=0
WAIT=60
case_name=
line=
t_iteration=0 t_score=0 t_cs=0 t_nodes=0 t_ponder= t_pv=()
last_iteration=0 last_score=0 last_cs=0 last_nodes=0 last_pv=()
last_ponder_iteration=0
thinking=()
move=

fail() {
    echo "FAIL: $case_name: $*"
    failures=$((failures + 1))
}

# ---- The engine as a coprocess ----

start_engine() {
    : >"$work/err"
    cd "$work/run" || exit 1
    coproc ENGINE { exec "$engine" 2>"$work/err"; }
    cd - >/dev/null || exit 1
    exec {to_engine}>&"${ENGINE[1]}" {from_engine}<&"${ENGINE[0]}"
    engine_pid=$ENGINE_PID
    # Greeting: empty line, name, notice, empty line, then the prompt "> ",
    # on a line of its own since the output is no terminal.
    local i
    for i in 1 2 3 4 5; do next_line || { fail "no greeting"; return 1; }; done
}

send() { printf '%s\n' "$1" >&"$to_engine" 2>/dev/null; }

# One line of standard output into $line; 1 at end of output or after $WAIT seconds.
next_line() {
    line=
    IFS= read -r -t "$WAIT" line <&"$from_engine" || return 1
    printf '%s\n' "$line" >>"$work/transcript"
}

# Closes the input if still open, reads what is left of the output into
# $rest (lines) and the exit status into $status.
finish_engine() {
    rest=()
    exec {to_engine}>&-
    while next_line; do rest+=("$line"); done
    exec {from_engine}<&-
    wait "$engine_pid"
    status=$?
}

# ---- Reading the engine's lines ----

MOVE_RE='[a-h][1-8][a-h][1-8][qrbn]?'

# Parses a thinking line "%2d %5d %6d %9lu  " + ["(" ponder ") "] + moves,
# each followed by a space. Sets t_iteration, t_score, t_cs, t_nodes,
# t_ponder (empty when none) and t_pv (array). 1 when the line is no
# thinking line in exactly that format.
parse_thinking() {
    local text=$1 a b c d prefix rest
    read -r a b c d _ <<<"$text"
    [[ $a =~ ^-?[0-9]+$ && $b =~ ^-?[0-9]+$ && $c =~ ^[0-9]+$ && $d =~ ^[0-9]+$ ]] || return 1
    printf -v prefix '%2d %5d %6d %9lu  ' "$a" "$b" "$c" "$d"
    [[ $text == "$prefix"* ]] || return 1
    rest=${text#"$prefix"}
    [[ $rest =~ ^(\(($MOVE_RE)\) )?(($MOVE_RE )+)$ ]] || return 1
    t_iteration=$a t_score=$b t_cs=$c t_nodes=$d
    t_ponder=${BASH_REMATCH[2]}
    read -r -a t_pv <<<"${BASH_REMATCH[3]}"
}

# Reads one search: thinking lines (kept in thinking[], with the parsed
# fields of the last one in t_*) up to the "move " line, whose move goes to
# $move. Any other line fails. With "ponder" as $1 every thinking line must
# show a pondered move, with "plain" none may.
read_search() {
    local kind=${1:-plain}
    thinking=()
    move=
    while next_line; do
        if [[ $line =~ ^move\ ($MOVE_RE)$ ]]; then
            move=${BASH_REMATCH[1]}
            return 0
        fi
        if ! parse_thinking "$line"; then
            fail "not a thinking line: '$line'"
            return 1
        fi
        [ "$kind" = plain ] && [ -n "$t_ponder" ] && fail "pondered move in an ordinary search: '$line'"
        thinking+=("$line")
        last_iteration=$t_iteration last_score=$t_score last_cs=$t_cs last_nodes=$t_nodes
        last_pv=("${t_pv[@]}")
    done
    fail "no move line (end of output or no answer in $WAIT s)"
    return 1
}

# The iteration numbers of thinking[] run 1, 2, 3, ... from $1 (default 1).
check_iterations() {
    local expected=${1:-1} l
    for l in "${thinking[@]}"; do
        parse_thinking "$l"
        [ "$t_iteration" -eq "$expected" ] || fail "iteration $t_iteration where $expected was due: '$l'"
        expected=$((t_iteration + 1))
    done
}

# The statistics line after a move: an empty line, then the kibitz line.
# Sets s_w, s_nodes, s_qnodes, s_evals, s_cs, s_knps.
read_statistics() {
    next_line || { fail "no statistics line"; return 1; }
    [ -z "$line" ] || { fail "line before the statistics is not empty: '$line'"; return 1; }
    next_line || { fail "no statistics line"; return 1; }
    local re='^kibitz W: (-?[0-9]+) Nodes: ([0-9]+) QNodes: ([0-9]+) Evals: (-?[0-9]+) cs: (-?[0-9]+) knps: ([0-9]+)$'
    [[ $line =~ $re ]] || { fail "malformed statistics line: '$line'"; return 1; }
    s_w=${BASH_REMATCH[1]} s_nodes=${BASH_REMATCH[2]} s_qnodes=${BASH_REMATCH[3]}
    s_evals=${BASH_REMATCH[4]} s_cs=${BASH_REMATCH[5]} s_knps=${BASH_REMATCH[6]}
}

# The statistics of a search that printed thinking[]: W is the score of the
# last printed iteration (a finished run, or a stopped one whose unscored
# iteration was not printed), and the time is the one measured after it.
# When no search ran after that line, the node counts are its count too.
check_statistics_against_last_line() {
    local finished=$1
    [ "$s_w" -eq "$last_score" ] || fail "W $s_w, last thinking line scored $last_score"
    local total=$((s_nodes + s_qnodes))
    if [ "$finished" = finished ]; then
        [ "$s_cs" -eq "$last_cs" ] || fail "cs $s_cs, last thinking line shows $last_cs"
        [ "$total" -eq "$last_nodes" ] || fail "Nodes + QNodes = $total, last thinking line counted $last_nodes"
    else
        # A stopped iteration that scored no root move is not printed but
        # still counted and timed.
        [ "$s_cs" -ge "$last_cs" ] || fail "cs $s_cs, below the last thinking line's $last_cs"
        [ "$total" -ge "$last_nodes" ] || fail "Nodes + QNodes = $total, below the last thinking line's $last_nodes"
    fi
    [ "$s_evals" -gt 0 ] || fail "no evaluations counted"
    # knps = total / (elapsed + 1) with elapsed from 10 cs to 10 cs + 9 ms.
    local low=$((total / (10 * s_cs + 10))) high=$((total / (10 * s_cs + 1)))
    [ "$s_knps" -ge "$low" ] && [ "$s_knps" -le "$high" ] ||
        fail "knps $s_knps outside $low..$high for $total nodes in $s_cs cs"
}

# Legal moves of a FEN, from the perft tool's list of root moves.
legal_moves() { "$perft" 1 "$1" | sed -n 's/^\([a-h][1-8][a-h][1-8][qrbn]*\) 1$/\1/p'; }

is_legal() { legal_moves "$2" | grep -qx "$1"; }

# Checks that the engine ended with status 0 and without a further move line.
check_ended_without_move() {
    local l
    for l in "${rest[@]}"; do
        [[ $l == move* ]] && fail "move line after the last command: '$l'"
    done
    [ "$status" -eq 0 ] || fail "exit status $status"
}

# Skips ponder thinking lines up to the next other line, into $line.
skip_ponder_lines() {
    while next_line; do
        if parse_thinking "$line" && [ -n "$t_ponder" ]; then
            last_ponder_iteration=$t_iteration
            continue
        fi
        return 0
    done
    return 1
}

MIDDLEGAME='r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10'
QUEEN_UP='rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1'

# ---- A full run to the depth limit ----
case_name="sd 3 run"
start_engine
send force
# A search to depth 4 a queen up first, so that a W read from the wrong
# iteration would show that search's score.
send "setboard $QUEEN_UP"
send "time 99999999"
send "sd 4"
send go
read_search && read_statistics
send force
send "setboard $MIDDLEGAME"
send "sd 3"
send go
if read_search; then
    [ "${#thinking[@]}" -eq 3 ] || fail "${#thinking[@]} thinking lines, expected one per iteration 1 to 3"
    check_iterations 1
    [ "$move" = "${last_pv[0]}" ] || fail "move $move is not the first move of the last line's line '${last_pv[*]}'"
    is_legal "$move" "$MIDDLEGAME" || fail "move $move is not legal"
    read_statistics && check_statistics_against_last_line finished
fi
send quit
finish_engine
[ "${#rest[@]}" -eq 0 ] || fail "output after quit: ${rest[*]}"
[ "$status" -eq 0 ] || fail "exit status $status"
[ ! -s "$work/err" ] || fail "standard error: $(cat "$work/err")"

# ---- nopost ----
case_name="nopost"
start_engine
send force
send "setboard $MIDDLEGAME"
send "time 99999999"
send "sd 3"
send nopost
send go
next_line
[[ $line =~ ^move\ ($MOVE_RE)$ ]] || fail "first line after go is not the move line: '$line'"
send xyzzy
next_line
[ "$line" = "UNKNOWN COMMAND: xyzzy" ] || fail "a line other than the move came: '$line'"
send quit
finish_engine
[ "${#rest[@]}" -eq 1 ] && [ -z "${rest[0]}" ] || fail "unexpected output: ${rest[*]}"
[ "$status" -eq 0 ] || fail "exit status $status"

# ---- Searches under the clock ----
# The move comes and is legal, whatever the budget; how fast is not asserted.
for settings in "time 3000|level 40 5 0" "time 500|level 0 1 2" "time 100|level 2 1 0" "time 0" "time -5"; do
    case_name="clock: $settings"
    start_engine
    send force
    send "setboard $MIDDLEGAME"
    IFS='|' read -r -a commands <<<"$settings"
    for c in "${commands[@]}"; do send "$c"; done
    send go
    if read_search; then
        check_iterations 1
        is_legal "$move" "$MIDDLEGAME" || fail "move $move is not legal"
        [ "${#thinking[@]}" -eq 0 ] || [ "$move" = "${last_pv[0]}" ] ||
            fail "move $move is not the first move of the last thinking line"
        read_statistics && [ "${#thinking[@]}" -gt 0 ] && check_statistics_against_last_line stopped
    fi
    send quit
    finish_engine
    [ "$status" -eq 0 ] || fail "exit status $status"
done

# ---- quit while thinking on its own time ----
# No depth or time limit in reach: only the quit stops the search. The best
# move so far is printed and played, then the program ends.
case_name="quit while thinking"
start_engine
send force
send "setboard $MIDDLEGAME"
send "time 99999999"
send "sd 30"
send go
next_line
parse_thinking "$line" && [ "$t_iteration" -eq 1 ] || fail "first line is not iteration 1: '$line'"
first_line=$line
last_iteration=$t_iteration last_score=$t_score last_cs=$t_cs last_nodes=$t_nodes last_pv=("${t_pv[@]}")
send quit
if read_search; then
    thinking=("$first_line" "${thinking[@]}")
    check_iterations 1
    [ "$last_iteration" -lt 30 ] || fail "the search ran to its depth limit"
    [ "$move" = "${last_pv[0]}" ] || fail "move $move is not the first move of the last line '${last_pv[*]}'"
    is_legal "$move" "$MIDDLEGAME" || fail "move $move is not legal"
    read_statistics && check_statistics_against_last_line stopped
fi
finish_engine
[ "${#rest[@]}" -eq 0 ] || fail "output after the statistics: ${rest[*]}"
[ "$status" -eq 0 ] || fail "exit status $status"

# ---- Pondering ----
# White is in check and has one legal move, Rg2, so the position after the
# engine's move is known: Black's legal replies are listed by the perft tool.
PONDER_START='r2q1rk1/pp3ppp/2n1pn2/3b4/Q2P4/2P3P1/PP5P/RNB3RK w - - 0 15'
AFTER_RG2='r2q1rk1/pp3ppp/2n1pn2/3b4/Q2P4/2P3P1/PP4RP/RNB4K b - - 1 15'

# Starts a game in which the engine (White) plays Rg2 with "hard" set and
# then ponders; reads up to its first ponder line. Sets $ponder_move.
start_pondering() {
    start_engine || return 1
    send force
    send "setboard $PONDER_START"
    send hard
    send "time 3000"
    send go
    read_search || return 1
    [ "$move" = g1g2 ] || { fail "the only legal move is g1g2, the engine played $move"; return 1; }
    read_statistics || return 1
    next_line || { fail "no ponder search after the move"; return 1; }
    if ! parse_thinking "$line" || [ -z "$t_ponder" ]; then
        fail "first line after the move is no ponder line: '$line'"
        return 1
    fi
    [ "$t_iteration" -eq 1 ] || fail "the ponder search does not start at iteration 1: '$line'"
    ponder_move=$t_ponder
    last_ponder_iteration=$t_iteration
    # The expected reply is the second move of the engine's principal variation.
    if [ "${#last_pv[@]}" -ge 2 ]; then
        [ "$ponder_move" = "${last_pv[1]}" ] ||
            fail "pondering on $ponder_move, the engine's line was '${last_pv[*]}'"
    fi
    is_legal "$ponder_move" "$AFTER_RG2" || fail "pondered move $ponder_move is not legal"
}

# A ponder search stopped by a line: the pondered move was taken back, so
# the real position (Black to move after Rg2) is on the board. Shown by
# sending the pondered move as Black's: accepted, the engine answers.
check_answer_to_ponder_move() {
    send "$ponder_move"
    if read_search plain; then
        check_iterations 1
        read_statistics
    fi
}

# After a ponder hit: the running search's further lines, showing no
# pondered move and carrying on with the iteration numbers, into $thinking;
# leaves the first other line in $line.
read_search_after_hit() {
    thinking=()
    while parse_thinking "$line" && [ -z "$t_ponder" ]; do
        thinking+=("$line")
        next_line || break
    done
    if [ "${#thinking[@]}" -gt 0 ]; then
        check_iterations $((last_ponder_iteration + 1))
    fi
}

case_name="ponder hit"
if start_pondering; then
    send "$ponder_move"
    # The running search goes on as the real one: its next lines show no
    # pondered move and carry on with the iteration numbers, then the move.
    if skip_ponder_lines; then
        read_search_after_hit
        [[ $line =~ ^move\ ($MOVE_RE)$ ]] || fail "no move after the ponder hit: '$line'"
        reply=${BASH_REMATCH[1]}
        read_statistics
        # The reply is White's in the position after the pondered move (no
        # second move made): take it back and enter it again.
        send force
        send undo
        send "$reply"
        send xyzzy
        skip_ponder_lines
        [ "$line" = "UNKNOWN COMMAND: xyzzy" ] || fail "expected the unknown-command line, got '$line'"
    else
        fail "no answer after the ponder hit"
    fi
    send quit
    finish_engine
    check_ended_without_move
    grep -q . "$work/err" && fail "standard error: $(cat "$work/err")"
fi

# A new search after the ponder search ended: thinking lines from iteration
# 1 on, none showing a pondered move; leaves the first other line in $line.
read_fresh_search() {
    thinking=()
    while parse_thinking "$line"; do
        [ -z "$t_ponder" ] || fail "pondered move shown after $1: '$line'"
        thinking+=("$line")
        next_line || break
    done
    [ "${#thinking[@]}" -gt 0 ] && check_iterations 1
}

# The interface sends the clock before its move. A ponder search begun with
# 30 seconds on the clock (a budget of about a second) and hit at once when
# a centisecond is left must answer from the iteration it is in: no new one
# starts, as the old budget would have allowed.
case_name="ponder hit with the clock nearly out"
if start_pondering; then
    send "time 1"
    send "$ponder_move"
    if skip_ponder_lines; then
        read_search_after_hit
        [ "${#thinking[@]}" -le 1 ] || fail "${#thinking[@]} iterations after the hit with a centisecond left"
        [[ $line =~ ^move\ ($MOVE_RE)$ ]] || fail "no move after the ponder hit: '$line'"
        read_statistics
    else
        fail "no answer after the ponder hit"
    fi
    send quit
    finish_engine
    check_ended_without_move
fi

case_name="ponder miss"
if start_pondering; then
    other=$(legal_moves "$AFTER_RG2" | grep -vx "$ponder_move" | head -n 1)
    send "$other"
    if skip_ponder_lines; then
        # A new search of the real move: iterations from 1, no pondered move.
        read_fresh_search "the miss"
        [[ $line =~ ^move\ ($MOVE_RE)$ ]] || fail "no move after the ponder miss: '$line'"
        read_statistics
    fi
    send quit
    finish_engine
    check_ended_without_move
fi

case_name="easy while pondering"
if start_pondering; then
    send easy
    send xyzzy
    skip_ponder_lines
    [ "$line" = "UNKNOWN COMMAND: xyzzy" ] || fail "expected the unknown-command line, got '$line'"
    next_line # the empty line that ends the quoted text
    check_answer_to_ponder_move
    # No pondering after this move.
    send xyzzy
    next_line
    [ "$line" = "UNKNOWN COMMAND: xyzzy" ] || fail "pondering after easy: '$line'"
    send quit
    finish_engine
    check_ended_without_move
fi

case_name="force while pondering"
if start_pondering; then
    send force
    # The engine waits; the pondered move entered now is Black's real move.
    send "$ponder_move"
    send xyzzy
    skip_ponder_lines
    [ "$line" = "UNKNOWN COMMAND: xyzzy" ] || fail "expected the unknown-command line, got '$line'"
    next_line
    send go
    if read_search plain; then
        check_iterations 1
        read_statistics
    fi
    send quit
    finish_engine
    check_ended_without_move
    grep -q . "$work/err" && fail "standard error: $(cat "$work/err")"
fi

case_name="new while pondering"
if start_pondering; then
    send new
    send xyzzy
    skip_ponder_lines
    [ "$line" = "UNKNOWN COMMAND: xyzzy" ] || fail "expected the unknown-command line, got '$line'"
    next_line
    # A new game: the engine plays Black from the start position.
    send e2e4
    if read_search plain; then
        check_iterations 1
        is_legal "$move" 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1' ||
            fail "reply $move is no Black move after 1. e4"
        read_statistics
    fi
    send quit
    finish_engine
    check_ended_without_move
fi

case_name="go while pondering"
if start_pondering; then
    # The engine takes the colour really to move, Black, and searches at once.
    send go
    skip_ponder_lines
    read_fresh_search "go"
    if [[ $line =~ ^move\ ($MOVE_RE)$ ]]; then
        is_legal "${BASH_REMATCH[1]}" "$AFTER_RG2" || fail "move ${BASH_REMATCH[1]} is no Black move after Rg2"
        read_statistics
    else
        fail "no move after go: '$line'"
    fi
    send quit
    finish_engine
    check_ended_without_move
fi

case_name="time while pondering"
if start_pondering; then
    # Nothing is printed for it and the ponder search goes on: the expected
    # reply sent afterwards is still a ponder hit.
    send "time 4500"
    send "$ponder_move"
    if skip_ponder_lines; then
        read_search_after_hit
        [[ $line =~ ^move\ ($MOVE_RE)$ ]] || fail "no move after the ponder hit: '$line'"
        read_statistics
    fi
    send quit
    finish_engine
    check_ended_without_move
fi

case_name="illegal move while pondering"
if start_pondering; then
    # a7a3 is no move of Black's: the ponder search stops, the pondered move is
    # taken back and the message comes; then the real reply is answered.
    send a7a3
    send xyzzy
    skip_ponder_lines
    [ "$line" = "UNKNOWN COMMAND: xyzzy" ] || fail "expected the unknown-command line, got '$line'"
    next_line
    check_answer_to_ponder_move
    send quit
    finish_engine
    check_ended_without_move
    printf 'Illegal move: a7a3\n\n' | cmp -s - "$work/err" || fail "standard error: '$(cat "$work/err")'"
fi

# "undo" and "setboard" without "force" first: the ponder search ends, its
# move is taken back, and then the line takes effect on the real position.
case_name="undo while pondering"
if start_pondering; then
    # Rg2 is taken back: White, the engine, is on move and plays it again.
    send undo
    skip_ponder_lines
    read_fresh_search "undo"
    [ "$line" = "move g1g2" ] || fail "expected the only legal move again, got '$line'"
    read_statistics
    send quit
    finish_engine
    check_ended_without_move
fi

case_name="setboard while pondering"
if start_pondering; then
    # White to move in the new position: the engine, still White, waits for
    # "go" before it searches it. The answer to the ping comes before any
    # thinking line, so no search began on the position alone.
    send "setboard $MIDDLEGAME"
    send "ping 7"
    skip_ponder_lines
    [ "$line" = "pong 7" ] || fail "expected pong 7 before any search of the new position, got '$line'"
    send go
    next_line
    read_fresh_search "go"
    if [[ $line =~ ^move\ ($MOVE_RE)$ ]]; then
        is_legal "${BASH_REMATCH[1]}" "$MIDDLEGAME" || fail "move ${BASH_REMATCH[1]} is not legal in the new position"
        read_statistics
    else
        fail "no move after setboard: '$line'"
    fi
    send quit
    finish_engine
    check_ended_without_move
fi

case_name="quit while pondering"
if start_pondering; then
    send quit
    finish_engine
    check_ended_without_move
fi

# ---- Determinism ----
# The same session in two processes gives the same lines but for the times.
# Within one process a repeated search differs, as it should: the hash
# tables are kept from search to search and game to game.
case_name="determinism"
session() {
    local out=$1
    : >"$out"
    start_engine
    send force
    send "setboard $MIDDLEGAME"
    send "time 99999999"
    send "sd 5"
    send go
    read_search && printf '%s\n' "${thinking[@]}" "move $move" >>"$out" && read_statistics &&
        printf '%s\n' "$s_w $s_nodes $s_qnodes $s_evals" >>"$out"
    send new
    send force
    send "setboard $PONDER_START"
    send "sd 4"
    send go
    read_search && printf '%s\n' "${thinking[@]}" "move $move" >>"$out" && read_statistics &&
        printf '%s\n' "$s_w $s_nodes $s_qnodes $s_evals" >>"$out"
    send quit
    finish_engine
}
# The time field (third) of thinking lines is blanked.
blank_times() { sed -E 's/^(.{9}).{6}/\1      /'; }
session "$work/first"
session "$work/second"
[ "$(wc -l <"$work/first")" -ge 10 ] || fail "short session output: $(cat "$work/first")"
cmp -s <(blank_times <"$work/first") <(blank_times <"$work/second") ||
    fail "the two runs differ: $(diff "$work/first" "$work/second")"

if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s); transcript of the engine's output:"
    cat "$work/transcript"
    exit 1
fi
echo "thinking: all cases passed"
