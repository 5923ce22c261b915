#!/usr/bin/env bash
# Analysis over UCI and xboard as interfaces ask for it: several lines
# (MultiPV), searches among chosen moves (searchmoves, xboard's exclude and
# include), mate searches (go mate) and the figures shown while a search
# runs. The moves are judged by an independent engine where one is
# installed (Debian's stockfish: the legal moves of a position, and whether
# a move keeps a forced mate); every wait has a generous bound and nothing
# is timed.
# Usage: lines_test.sh ENGINE PERFT DATA_DIR
set -u
# A write to an engine that has gone is a failure to report, not the end of the test.
trap "" PIPE
engine=$(readlink -f "$1")
. "$(dirname "$0")/../tools/failures.sh"
cd "$work" || exit 1
WAIT=60

find_oracle "the legality and mate checks"

# Runs the oracle on the commands given until a line matches the pattern
# (grep -E), its output then in $work/oracle.out.
oracle_run() {
    rm -f "$work/oracle.in"
    mkfifo "$work/oracle.in"
    "$oracle" <"$work/oracle.in" >"$work/oracle.out" 2>/dev/null &
    local pid=$! feed waited=0
    exec {feed}>"$work/oracle.in"
    printf '%s\n' "$1" >&"$feed"
    while ! grep -qE "$2" "$work/oracle.out" && [ $waited -lt $((WAIT * 20)) ]; do
        sleep 0.05
        waited=$((waited + 1))
    done
    printf 'quit\n' >&"$feed"
    exec {feed}>&-
    wait "$pid"
}

# The legal moves of a FEN by the oracle, one per line, sorted.
legal_moves() {
    oracle_run "position fen $1
go perft 1" '^Nodes searched'
    sed -n 's/^\([a-h][1-8][a-h][1-8][qrbn]\{0,1\}\): 1$/\1/p' "$work/oracle.out" | sort
}

# The oracle's score of a FEN at a fixed depth: "mate N", "mate -N", "cp N",
# or "none" when the side to move has no move.
oracle_score() {
    oracle_run "position fen $1
go depth $2" '^bestmove'
    awk '/^info depth/ { for (i = 1; i < NF; i++) if ($i == "score") s = $(i + 1) " " $(i + 2) }
         /^bestmove/ { if ($2 == "(none)") s = "none"; print s; exit }' "$work/oracle.out"
}

# The FEN after a move, by the oracle ("d" prints it).
fen_after() {
    oracle_run "position fen $1 moves $2
d" '^Checkers'
    sed -n 's/^Fen: //p' "$work/oracle.out"
}

# ---- The engine as a coprocess, over UCI or xboard ----

start_engine() {
    coproc ENGINE { exec "$engine" 2>"$work/err"; }
    engine_pid=$ENGINE_PID
    exec {to_engine}>&"${ENGINE[1]}" {from_engine}<&"${ENGINE[0]}"
    : >"$work/out"
}
send() { printf '%s\n' "$1" >&"$to_engine" 2>/dev/null; }
# Reads lines into $work/out until one matches the pattern (grep -E); 1
# when the output ends or the bound passes first.
read_until() {
    local line
    while IFS= read -r -t "$WAIT" line <&"$from_engine"; do
        printf '%s\n' "$line" >>"$work/out"
        if printf '%s\n' "$line" | grep -qE "$1"; then return 0; fi
    done
    return 1
}
# Reads whatever arrives for the seconds given.
read_for() {
    local line end=$((SECONDS + $1))
    while [ $SECONDS -lt $end ]; do
        IFS= read -r -t 1 line <&"$from_engine" && printf '%s\n' "$line" >>"$work/out"
    done
    return 0
}
stop_engine() {
    send quit
    exec {to_engine}>&-
    local waited=0
    while kill -0 "$engine_pid" 2>/dev/null && [ $waited -lt $WAIT ]; do sleep 0.1; waited=$((waited + 1)); done
    cat <&"$from_engine" >>"$work/out" 2>/dev/null
    exec {from_engine}<&-
}
# A fresh output for the next search of the running engine.
new_output() { : >"$work/out"; }
# xboard at rest: what an earlier search wrote is read and dropped (the
# features that "xboard" lists come after it).
sync_xboard() {
    send xboard
    read_until 'feature done=1' || fail "xboard: no features after $1"
    new_output
}

# One UCI search from a fresh engine: the options, position and go given;
# its output in $work/out.
uci_search() {
    local options=$1 position=$2 go=$3
    start_engine
    send uci
    read_until '^uciok' || fail "no uciok"
    local o
    while IFS= read -r o; do [ -n "$o" ] && send "$o"; done <<<"$options"
    send "$position"
    send "$go"
    read_until '^bestmove' || fail "no bestmove after: $position / $go"
    stop_engine
}

# Checks the UCI multipv lines of $work/out: at each depth exactly the
# expected count of lines, numbered 1.. in order, first moves distinct and
# among the allowed ones (a file, one per line; empty: no check), scores
# not increasing; bestmove is line 1's first move of the last depth. With
# timed set, the last depth may have fewer lines: the clock cut it short.
check_uci_lines() {
    local what=$1 expected=$2 allowed=$3 timed=${4:-}
    local report
    report=$(awk -v expected="$expected" -v allowed="$allowed" -v timed="$timed" '
        BEGIN { if (allowed != "") while ((getline m < allowed) > 0) ok[m] = 1 }
        function value(kind, n) { return kind == "mate" ? (n > 0 ? 100000 - n : -100000 - n) : n }
        function close_depth() {
            if (depth == "") return
            if (count != expected) print "depth " depth ": " count " lines, not " expected
        }
        /^info depth [0-9]+ seldepth [0-9]+ multipv / {
            d = $3; k = $7
            if (d != depth) { close_depth(); depth = d; count = 0; delete seen; last = "" }
            count++
            if (k != count) print "depth " d ": line " k " where " count " was due"
            for (i = 1; i <= NF; i++) {
                if ($i == "score") s = value($(i + 1), $(i + 2))
                if ($i == "pv") first = $(i + 1)
            }
            if (first in seen) print "depth " d ": first move " first " twice"
            seen[first] = 1
            if (allowed != "" && !(first in ok)) print "depth " d ": first move " first " not allowed"
            if (last != "" && s > last) print "depth " d ": line " k " scores above the line before it"
            last = s
            if (k == 1) best = first
            next
        }
        /^info depth [0-9]+ seldepth/ && / pv / { print "info line without multipv: " $0 }
        /^bestmove/ { if (!(timed && count < expected)) close_depth(); if ($2 != best) print "bestmove " $2 " is not line 1 (" best ")"; done = 1 }
        END { if (!done) print "no bestmove"; if (best == "") print "no multipv lines" }' "$work/out")
    [ -z "$report" ] || fail "$what: $report
$(grep -E '^(info|bestmove)' "$work/out" | head -40)"
}

# ---- Several lines over UCI ----

start=rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR\ w\ KQkq\ -\ 0\ 1
middle='r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4'
for fen in "$start" "$middle"; do
    allowed=
    if [ -n "$oracle" ]; then
        legal_moves "$fen" >"$work/legal"
        allowed=$work/legal
    fi
    for k in 2 3 5; do
        uci_search "setoption name MultiPV value $k" "position fen $fen" "go depth 6"
        check_uci_lines "MultiPV $k, $fen" "$k" "$allowed"
    done
done

# Fewer legal moves than lines: one line per legal move. A lone king in
# the corner has three moves.
corner='k7/8/8/8/8/8/8/K7 w - - 0 1'
uci_search "setoption name MultiPV value 5" "position fen $corner" "go depth 4"
check_uci_lines "MultiPV 5 with three legal moves" 3 ""
if [ -n "$oracle" ]; then
    [ "$(legal_moves "$corner" | wc -l)" -eq 3 ] || fail "the corner position is not the three-move fixture"
fi

# With threads the lines stay as they are: distinct, in order.
uci_search "setoption name Threads value 3
setoption name MultiPV value 3" "position fen $middle" "go depth 7"
check_uci_lines "MultiPV 3 with three threads" 3 ""

# Several lines in a timed search: whatever iteration the clock cuts, the
# lines shown are distinct and in order and the move played is line 1's.
uci_search "setoption name MultiPV value 4" "position fen $middle" "go movetime 700"
check_uci_lines "MultiPV 4 under movetime" 4 "" timed

# ---- Chosen moves over UCI ----

printf '%s\n' a2a3 b1c3 h2h4 | sort >"$work/chosen"
uci_search "" "position startpos" "go depth 5 searchmoves a2a3 e2e5 h2h4 b1c3 zz"
for bad in e2e5 zz; do
    grep -q "^info string.*$bad" "$work/out" || fail "searchmoves: no info string naming $bad: $(cat "$work/out")"
done
awk '/^info depth/ && / pv / { for (i = 1; i < NF; i++) if ($i == "pv") print $(i + 1) } /^bestmove/ { print $2 }' \
    "$work/out" | sort -u | comm -23 - "$work/chosen" | grep -q . &&
    fail "searchmoves: a move outside a2a3 b1c3 h2h4 shown or played: $(grep -E '^(info|bestmove)' "$work/out")"
grep -q '^info depth 5 ' "$work/out" || fail "searchmoves: the search did not reach depth 5"
uci_search "setoption name MultiPV value 5" "position startpos" "go depth 5 searchmoves a2a3 h2h4 b1c3"
check_uci_lines "MultiPV 5 among three chosen moves" 3 "$work/chosen"
# With threads too, nothing outside the chosen moves is shown or played.
uci_search "setoption name Threads value 3" "position startpos" "go depth 7 searchmoves a2a3 h2h4 b1c3"
awk '/^info depth/ && / pv / { for (i = 1; i < NF; i++) if ($i == "pv") print $(i + 1) } /^bestmove/ { print $2 }' \
    "$work/out" | sort -u | comm -23 - "$work/chosen" | grep -q . &&
    fail "searchmoves with three threads: a move outside a2a3 b1c3 h2h4: $(grep -E '^(info|bestmove)' "$work/out")"
# One chosen move: it is played even where it is a bad one (the queen
# left to be taken).
uci_search "" "position fen $middle" "go depth 4 searchmoves d1e2"
grep -q '^bestmove d1e2' "$work/out" || fail "searchmoves d1e2: $(grep bestmove "$work/out")"

# ---- Mate searches ----
# Mates in one, two and three, the distances confirmed by the oracle. The
# search ends by itself with a mate no longer than asked; the move played
# keeps a forced mate in one move fewer (mate in one: the oracle finds the
# position after it checkmate).
mates=(
    "1|6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1"
    "1|r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 4 4"
    "2|r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1"
    "2|6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1"
    "3|r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1"
    "3|2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1"
    "3|r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1"
)
for entry in "${mates[@]}"; do
    n=${entry%%|*} fen=${entry#*|}
    if [ -n "$oracle" ]; then
        [ "$(oracle_score "$fen" 16)" = "mate $n" ] || fail "fixture: the oracle finds no mate in $n in $fen"
    fi
    for asked in "$n" $((n + 2)); do
        uci_search "" "position fen $fen" "go mate $asked"
        got=$(awk '/^info depth/ { for (i = 1; i < NF; i++) if ($i == "score") s = $(i + 1) " " $(i + 2) } END { print s }' "$work/out")
        best=$(awk '/^bestmove/ { print $2 }' "$work/out")
        case $got in
        "mate "[1-9]*)
            k=${got#mate }
            [ "$k" -le "$asked" ] || fail "go mate $asked, $fen: score $got"
            # No mate is shorter than the shortest.
            [ "$k" -ge "$n" ] || fail "go mate $asked, $fen: score $got, shorter than the mate in $n"
            ;;
        *) fail "go mate $asked, $fen: last score $got, not a mate"; k= ;;
        esac
        if [ -n "$oracle" ] && [ -n "$best" ] && [ -n "$k" ]; then
            after=$(fen_after "$fen" "$best")
            verdict=$(oracle_score "$after" 14)
            if [ "$k" -eq 1 ]; then
                [ "$verdict" = "none" ] || [ "$verdict" = "mate 0" ] ||
                    fail "go mate $asked, $fen: $best does not mate (oracle: $verdict)"
            else
                case $verdict in
                "mate -"[1-9]*) [ "${verdict#mate -}" -le $((k - 1)) ] ||
                    fail "go mate $asked, $fen: after $best the oracle says $verdict, longer than the mate shown" ;;
                *) fail "go mate $asked, $fen: after $best the oracle says $verdict, no forced mate" ;;
                esac
            fi
        fi
    done
done

# No mate to be had: the search goes on as "go infinite" until "stop".
start_engine
send uci
read_until '^uciok' || fail "no uciok"
send "position startpos"
send "go mate 1"
read_for 2
grep -q '^bestmove' "$work/out" && fail "go mate 1 from the start position played before stop: $(cat "$work/out")"
send stop
read_until '^bestmove' || fail "go mate 1: no bestmove after stop"
# A mate search with another limit ends there, mate or not.
new_output
send "go mate 1 depth 3"
read_until '^bestmove' || fail "go mate 1 depth 3: no bestmove by itself"
grep -q '^info depth 3 ' "$work/out" || fail "go mate 1 depth 3: no third iteration: $(cat "$work/out")"
stop_engine

# ---- The figures of a running search ----
# A long search shows its root move and a status line while the iterations
# take their time; every field is there and the status's time runs on.
start_engine
send uci
read_until '^uciok' || fail "no uciok"
send "position fen $middle"
send "go infinite"
read_for 5
send stop
read_until '^bestmove' || fail "go infinite: no bestmove after stop"
stop_engine
grep -qE '^info depth [0-9]+ currmove [a-h][1-8][a-h][1-8][qrbn]? currmovenumber [1-9][0-9]*$' "$work/out" ||
    fail "no currmove line in five seconds: $(grep -v '^option' "$work/out" | head -30)"
status=$(grep -E '^info depth [0-9]+ seldepth [0-9]+ nodes [0-9]+ nps [0-9]+ hashfull [0-9]+ time [0-9]+$' "$work/out")
[ -n "$status" ] || fail "no status line in five seconds: $(grep -v '^option' "$work/out" | head -30)"
if [ -n "$oracle" ]; then
    legal_moves "$middle" >"$work/legal"
    grep -oE 'currmove [a-h][1-8][a-h][1-8][qrbn]?' "$work/out" | awk '{ print $2 }' | sort -u |
        comm -23 - "$work/legal" | grep -q . && fail "a currmove that is not a legal root move"
fi
awk '/^info depth [0-9]+ seldepth/ { for (i = 1; i < NF; i++) if ($i == "time") t = $(i + 1)
        if (t < last) { print "time went back: " $0; exit } last = t
        for (i = 1; i < NF; i++) if ($i == "hashfull" && ($(i + 1) < 0 || $(i + 1) > 1000)) print "hashfull out of range: " $0 }' \
    "$work/out" | grep . && fail "status and info lines disagree on time or hashfull"
# The info lines of a whole iteration carry every field, in order.
grep -qE '^info depth [0-9]+ seldepth [0-9]+ score (cp -?[0-9]+|mate -?[0-9]+) nodes [0-9]+ nps [0-9]+ hashfull [0-9]+ tbhits [0-9]+ time [0-9]+ pv [a-h1-8qrbn ]+$' \
    "$work/out" || fail "no info line with every field: $(grep '^info' "$work/out" | head)"

# ---- xboard: several lines and excluded moves ----
# Thinking lines "depth score centiseconds nodes  pv", one per line of the
# iteration: k lines per depth, distinct first moves, scores not increasing.
check_xboard_lines() {
    local what=$1 expected=$2 report
    report=$(awk -v expected="$expected" '
        /^ *[0-9]+ +-?[0-9]+ +[0-9]+ +[0-9]+  / {
            if ($1 != depth) {
                if (depth != "" && count != expected) print "depth " depth ": " count " lines"
                depth = $1; count = 0; delete seen; last = ""
            }
            count++
            if ($5 in seen) print "depth " depth ": " $5 " twice"
            seen[$5] = 1
            if (last != "" && $2 > last) print "depth " depth ": scores rise"
            last = $2
            lines++
        }
        END { if (!lines) print "no thinking lines" }' "$work/out")
    [ -z "$report" ] || fail "$what: $report
$(head -40 "$work/out")"
}

rook_mate='6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1'
start_engine
send xboard
send "protover 2"
read_until 'feature.*done=1' || fail "xboard: no features"
grep -q 'exclude=1' "$work/out" || fail "xboard: no exclude=1 feature"
grep -q 'feature option="MultiPV -spin 1 1 256"' "$work/out" || fail "xboard: no MultiPV option"
send "option MultiPV=3"
send "setboard $middle"
send post
new_output
send analyze
read_until '^ *8 ' || fail "xboard analysis: no depth 8"
send exit
read_for 1
check_xboard_lines "xboard MultiPV 3" 3

# Excluded moves leave the lines at once, an illegal one changes nothing,
# and "include all" lets them back. The back-rank mate a1a8 is by far the
# best move: after "exclude a1a8" no line may begin with it.
send "option MultiPV=2"
send "setboard $rook_mate"
send analyze
read_until '^ *1 +31999 .* a1a8' || fail "xboard: a1a8 not found before the exclusion"
send "exclude a1a8"
send "exclude e2e4"
send "include zz"
read_until '^Error.*e2e4' || fail "xboard: no error line for exclude e2e4"
read_until '^Error.*zz' || fail "xboard: no error line for include zz"
new_output
read_until '^ *6 ' || fail "xboard: no depth 6 after the exclusion"
send exit
read_for 1
awk '/^ *[0-9]+ +-?[0-9]+ +[0-9]+ +[0-9]+  / && $5 == "a1a8"' "$work/out" | grep -q . &&
    fail "xboard: an excluded move leads a line: $(grep a1a8 "$work/out" | head -3)"
check_xboard_lines "xboard MultiPV 2 with a1a8 excluded" 2
new_output
send "include all"
send analyze
read_until '^ *1 +31999 .* a1a8' || fail "xboard: a1a8 not back after include all: $(head "$work/out")"
send exit
sync_xboard "include all"
# "exclude all" leaves nothing to search; one move let back is the only line.
send "exclude all"
send "include g1f1"
send analyze
read_until '^ *4 ' || fail "xboard: no analysis of the one move let back"
send exit
read_for 1
awk '/^ *[0-9]+ +-?[0-9]+ +[0-9]+ +[0-9]+  / && $5 != "g1f1"' "$work/out" | grep -q . &&
    fail "xboard: a move other than g1f1 after exclude all, include g1f1: $(head "$work/out")"
# Another position starts with no exclusions, and so does this one when it
# comes back.
send analyze
read_until '^ *2 ' || fail "xboard: no analysis of g1f1"
new_output
send "setboard $middle"
read_until '^ *3 ' || fail "xboard: no analysis of the next position"
send "setboard $rook_mate"
read_until '^ *1 +31999 .* a1a8' || fail "xboard: exclusions outlived their position"
send exit
# While the engine thinks on its own move: the search starts again without
# the excluded moves, and the move played is none of them.
sync_xboard "the analyses"
send new
send post
send "st 3"
send go
read_until '^ *5 ' || fail "xboard game: no thinking line of depth 5"
excluded="e2e4 d2d4 g1f3 b1c3 e2e3 d2d3 c2c4 c2c3 g2g3 b2b3 a2a3 h2h3"
for m in $excluded; do send "exclude $m"; done
new_output
read_until '^move ' || fail "xboard game: no move after the exclusions"
played=$(awk '/^move / { print $2 }' "$work/out")
case " $excluded " in *" $played "*) fail "xboard game: played $played, which was excluded" ;; esac
grep -q '^Error' "$work/out" && fail "xboard game: an exclusion refused: $(grep '^Error' "$work/out")"
# Exclusions that leave no move are set aside in a game: the engine still
# moves, once, without another line to wake it.
sync_xboard "the game move"
send new
send "st 2"
send go
read_until '^ *5 ' || fail "xboard game: no thinking line of depth 5 before exclude all"
send "exclude all"
read_until '^move ' || fail "xboard game: no move after exclude all"
stop_engine

finish "lines: several lines, chosen moves, mate searches and live figures over UCI and xboard"
