#!/usr/bin/env bash
# The opening book end to end: a real book file in the engine's working
# directory, read at start-up and at "new", and the replies it gives.
# Usage: book_test.sh ENGINE PERFT DATA_DIR
set -u
engine=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
books=$3/book
. "$(dirname "$0")/../tools/failures.sh"
trap 'exec 3>&- 2>/dev/null; kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
pid=

# Starts the engine in a fresh directory holding the given book file (none
# when the argument is empty, an empty file for "empty"); lines go in
# through a pipe kept open on fd 3.
start() {
    rm -rf "$work/run"
    mkdir "$work/run"
    case "$1" in
    "") ;;
    empty) : >"$work/run/quorbook.pgn" ;;
    *) cp "$books/$1" "$work/run/quorbook.pgn" ;;
    esac
    mkfifo "$work/run/in"
    (cd "$work/run" && exec timeout 60 "$engine" <in >raw 2>err) &
    pid=$!
    exec 3>"$work/run/in"
    out=$work/run/out
}

# The output without the one prompt, which has a line of its own when the
# output is no terminal.
normalise() { sed '/^> $/d' "$work/run/raw" >"$out"; }

send() { printf '%s\n' "$1" >&3; }

# Waits until the output holds at least n lines matching the pattern.
wait_for() {
    local pattern=$1 n=${2:-1} i
    for ((i = 0; i < 300; i++)); do
        normalise
        [ "$(grep -c -e "$pattern" "$out")" -ge "$n" ] && return 0
        sleep 0.1
    done
    fail "$what: no '$pattern' (x$n) in the output"
    return 1
}

stop() {
    send quit
    exec 3>&-
    wait "$pid"
    local status=$?
    normalise
    [ "$status" -eq 0 ] || fail "$what: exit status $status"
}

# The lines printed after the n-th line matching the pattern, up to the
# next "move" line.
after_move() {
    awk -v n="$2" -v p="$1" '
        found && /^move / { exit }
        found { print }
        $0 ~ p { if (++seen == n) found = 1 }' "$out"
}

# The n-th "move" line's reply came from the book: no thinking line before
# it (since the previous move line), and the statistics line of a move
# without search right after it.
expect_book_reply() {
    local n=$1 reply=$2
    local line
    line=$(grep '^move ' "$out" | sed -n "${n}p")
    [ "$line" = "move $reply" ] || fail "$what: reply $n is '$line', expected 'move $reply'"
    local thinking
    thinking=$(awk -v n="$n" '/^move /{ if (++m == n) exit; t = 0; next } /^ *[0-9]+ +-?[0-9]+ +[0-9]+ +[0-9]+ /{ t++ } END { print t + 0 }' "$out")
    [ "$thinking" -eq 0 ] || fail "$what: $thinking thinking line(s) before book reply $n"
    local stats
    stats=$(awk -v n="$n" '/^move /{ if (++m == n) { getline; e = $0; getline; print e "|" $0; exit } }' "$out")
    case "$stats" in
    "|kibitz W: 0 Nodes: 0 QNodes: 0 Evals: 0 cs: "*) ;;
    *) fail "$what: after book reply $n no empty line and book statistics line: '$stats'" ;;
    esac
}

# The n-th "move" line came from a search: thinking lines before it.
expect_searched_reply() {
    local n=$1
    local thinking
    thinking=$(awk -v n="$n" '/^move /{ if (++m == n) exit; t = 0; next } /^ *[0-9]+ +-?[0-9]+ +[0-9]+ +[0-9]+ /{ t++ } END { print t + 0 }' "$out")
    [ "$thinking" -gt 0 ] || fail "$what: reply $n came without a search"
}

# 1. The engine's Black line 1.e4 e5 2.Nf3 Nc6: both replies from the book,
# then the line is gone and the engine searches.
what="black line"
start black-e4.pgn
send new; send "sd 2"
send e2e4; wait_for '^move ' 1
send g1f3; wait_for '^move ' 2
send f1c4; wait_for '^move ' 3
stop
expect_book_reply 1 e7e5
expect_book_reply 2 b8c6
expect_searched_reply 3

# The same line read from the PGN an interface saves; it goes on further.
what="saved black line"
start saved-black-e4.pgn
send "sd 2"
send e2e4; wait_for '^move ' 1
send g1f3; wait_for '^move ' 2
send f1b5; wait_for '^move ' 3
send b5a4; wait_for '^move ' 4
stop
expect_book_reply 1 e7e5
expect_book_reply 2 b8c6
expect_book_reply 3 a7a6
expect_book_reply 4 g8f6

# 2. A different first move: the line is dropped and the engine searches.
what="other first move"
start black-e4.pgn
send "sd 2"
send d2d4; wait_for '^move ' 1
stop
expect_searched_reply 1

# 3. A line of the engine as White is played after "go", from its first move.
what="white line"
start white-e4.pgn
send new; send "sd 2"; send go; wait_for '^move ' 1
send e7e5; wait_for '^move ' 2
send b8c6; wait_for '^move ' 3
stop
expect_book_reply 1 e2e4
expect_book_reply 2 g1f3
expect_searched_reply 3
# As Black, the White line gives nothing.
what="white line, engine black"
start white-e4.pgn
send "sd 2"
send e2e4; wait_for '^move ' 1
stop
expect_searched_reply 1

# 4. A line whose last move is White's 2.Nf3: that move drops it, and the
# engine searches its reply.
what="line ends on the opponent's move"
start black-ends-on-white.pgn
send "sd 2"
send e2e4; wait_for '^move ' 1
send g1f3; wait_for '^move ' 2
stop
expect_book_reply 1 e7e5
expect_searched_reply 2

# 5. "setboard" switches the book off; "new" switches it on again.
what="setboard and new"
start black-e4.pgn
send "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
send "sd 2"
send e2e4; wait_for '^move ' 1
send new; send "sd 2"
send e2e4; wait_for '^move ' 2
send g1f3; wait_for '^move ' 3
stop
expect_searched_reply 1
expect_book_reply 2 e7e5
expect_book_reply 3 b8c6
# "new" in the middle of a game reloads the lines the game had dropped.
what="new after the line was dropped"
start black-e4.pgn
send "sd 2"
send d2d4; wait_for '^move ' 1
send new; send "sd 2"
send e2e4; wait_for '^move ' 2
stop
expect_searched_reply 1
expect_book_reply 2 e7e5

# 6. While the book is read, a mating game prints its result line and bad
# move texts their messages, all before the greeting; "new" reads it again.
what="messages while reading"
start fools-mate.pgn
wait_for 'Quorvane' 1
send new
send "sd 2"
send f2f3; wait_for '^move ' 1
stop
[ "$(sed -n 1p "$out")" = "0-1 {Black mates}" ] || fail "$what: first line: $(sed -n 1p "$out")"
[ "$(sed -n 2p "$out")" = "UNKNOWN COMMAND: xyz" ] || fail "$what: second line: $(sed -n 2p "$out")"
[ -z "$(sed -n 3p "$out")" ] || fail "$what: the greeting's empty line does not follow"
case "$(sed -n 4p "$out")" in *Quorvane*) ;; *) fail "$what: no greeting after the messages" ;; esac
[ "$(grep -c '^0-1 {Black mates}$' "$out")" -eq 2 ] || fail "$what: \"new\" did not read the book again"
[ "$(grep -c '^UNKNOWN COMMAND: xyz$' "$out")" -eq 2 ] || fail "$what: unknown-command message not printed twice"
[ "$(grep -c '^Illegal move: Ke3$' "$work/run/err")" -eq 2 ] || fail "$what: illegal-move message not on standard error twice"
expect_book_reply 1 e7e5

# 8. A match saved by xboard itself: in each game's colour the engine
# replays its own moves of that game from the book, against the opponent's
# moves of that game (the coordinates come from xboard's protocol log).
game=0
while read -r side moves; do
    case "$side" in white | black) ;; *) continue ;; esac
    game=$((game + 1))
    what="xboard-saved game $game ($side)"
    read -ra ply <<<"$moves"
    start xboard-saved.pgn
    send new; send "sd 2"
    replies=0
    if [ "$side" = white ]; then
        send go
        first=0
    else
        send "${ply[0]}"
        first=1
    fi
    # Ten replies of the engine, the opponent's moves between them.
    for ((i = first; i < first + 20 && i < ${#ply[@]}; i += 2)); do
        replies=$((replies + 1))
        wait_for '^move ' "$replies" || break
        [ $((i + 1)) -lt ${#ply[@]} ] && send "${ply[$((i + 1))]}"
    done
    stop
    for ((r = 1, i = first; r <= replies; r++, i += 2)); do
        expect_book_reply "$r" "${ply[$i]}"
    done
done <"$books/xboard-saved.moves"
[ "$game" -ge 2 ] || fail "xboard-saved.moves holds $game games"

# 7. No book file, an empty one, and one without a game of the engine: the
# engine searches from its first move, and nothing is printed while reading.
for book in "" empty no-engine-game.pgn; do
    what="book off: ${book:-no file}"
    start "$book"
    send "sd 2"
    send e2e4; wait_for '^move ' 1
    stop
    expect_searched_reply 1
    [ -z "$(sed -n 1p "$out")" ] || fail "$what: output before the greeting"
done

finish "book: all checks passed"
