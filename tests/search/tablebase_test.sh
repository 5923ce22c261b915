#!/usr/bin/env bash
# Endgame tables over both protocols, with the 3-4 piece tables beside the
# repository (../shared/syzygy from its root, or $QUORVANE_SYZYGY). The
# verdicts come from Debian's stockfish given the same tables: the class of
# its score (win, draw, loss) at the root, and of the position after the
# engine's move, which must keep the root's verdict. Then what a bad path
# does: a clear line and play without tables, never a crash; and that with
# the path emptied again the search is the one of an engine never given it.
# A build without libfathom says so in --help and offers no table options.
# Usage: tablebase_test.sh ENGINE PERFT DATA_DIR
set -u
engine=$(readlink -f "$1")
data=$(readlink -f "$3")
. "$(dirname "$0")/../tools/failures.sh"
session=$(readlink -f "$(dirname "$0")/../tools/uci_session.sh")
cd "$work" || exit 1

if ! "$engine" --help | grep -q '^Endgame tables: Syzygy'; then
    "$engine" --help | grep -q '^Endgame tables: none in this build' || fail "--help says nothing of endgame tables"
    out=$(printf 'uci\nquit\n' | timeout 20 bash "$session" "$engine")
    ! grep -q Syzygy <<<"$out" || fail "a build without tables offers their options: $out"
    out=$(printf 'xboard\negtpath syzygy /tmp\nquit\n' | timeout 20 "$engine")
    ! grep -q 'egt=' <<<"$out" || fail "a build without tables announces them: $out"
    grep -qx '# endgame tables: this build has none.*' <<<"$out" ||
        fail "egtpath in a build without tables is not answered: $out"
    finish "tablebase: a build without tables says so"
    exit 0
fi

tables=$(readlink -f "${QUORVANE_SYZYGY:-$data/../../../shared/syzygy}")
[ -f "$tables/KQvKR.rtbw" ] || { echo "FAIL: no endgame tables at $tables (set QUORVANE_SYZYGY)"; exit 1; }
oracle=$(command -v stockfish || echo /usr/games/stockfish)
[ -x "$oracle" ] || { echo "FAIL: Debian's stockfish, the oracle of the verdicts, is not installed"; exit 1; }

# The UCI options, exactly.
out=$(printf 'uci\nquit\n' | timeout 20 bash "$session" "$engine" | grep '^option name Syzygy')
[ "$out" = "option name SyzygyPath type string default <empty>
option name SyzygyProbeDepth type spin default 1 min 1 max 100
option name Syzygy50MoveRule type check default true
option name SyzygyProbeLimit type spin default 7 min 0 max 7" ] || fail "the table options: $out"

# class SCORE: win, draw or loss, as a score of "cp N" or "mate N" reads.
class() {
    case $1 in
    mate\ -* | mate\ 0) echo loss ;;
    mate\ *) echo win ;;
    cp\ *) local n=${1#cp }
        if [ "$n" -ge 1000 ]; then echo win; elif [ "$n" -le -1000 ]; then echo loss; else echo draw; fi ;;
    *) echo "unreadable($1)" ;;
    esac
}
negate() { case $1 in win) echo loss ;; loss) echo win ;; *) echo "$1" ;; esac; }
# last_score FILE: the score of the last info line with one.
last_score() { grep -o 'score \(cp\|mate\) -\?[0-9]*' "$1" | tail -n 1 | cut -d' ' -f2-; }

# oracle_class FEN MOVES RULE50: the oracle's class of the position after MOVES.
# Its search runs beside its input: "quit" waits for the bestmove.
oracle_class() {
    : >oracle.out
    {
        printf 'uci\nsetoption name SyzygyPath value %s\nsetoption name Syzygy50MoveRule value %s\nposition fen %s moves %s\ngo depth %s\n' \
            "$tables" "$3" "$1" "$2" "${4:-1}"
        for _ in $(seq 600); do grep -q '^bestmove' oracle.out && break; sleep 0.05; done
        echo quit
    } | timeout 60 "$oracle" >oracle.out 2>&1
    class "$(last_score oracle.out)"
}

# FEN | 50-move rule: the table verdicts at the root and after the move.
cases='8/8/8/4k3/8/8/8/KBN5 w - - 0 1|true
8/8/8/4k3/8/8/8/KBN5 b - - 0 1|true
8/8/8/4k3/8/8/2r5/KQ6 w - - 0 1|true
8/8/8/4k3/8/8/2r5/KQ6 b - - 0 1|true
8/8/8/8/3k4/8/1r6/KQ6 b - - 0 1|true
8/8/4k3/4r3/8/8/4R3/4K3 w - - 0 1|true
8/8/8/8/8/4k3/4P3/4K3 w - - 0 1|true
8/8/8/8/8/4k3/4P3/4K3 b - - 0 1|true
4k3/8/4K3/4P3/8/8/8/8 w - - 0 1|true
8/8/8/4k3/8/8/8/KNN5 w - - 0 1|true
8/8/8/3bk3/8/8/8/KR6 w - - 0 1|true
7k/8/8/8/8/8/7P/2B4K w - - 0 1|true
8/1Q6/8/8/8/8/2pk4/K7 b - - 0 1|true
8/8/8/8/3pP3/8/8/k6K b - e3 0 1|true
8/8/8/4k3/8/8/8/KR6 b - - 0 1|true
8/8/8/4k3/8/8/8/KBN5 w - - 80 1|true
8/8/8/4k3/8/8/8/KBN5 w - - 80 1|false'
classes=""
while IFS='|' read -r fen rule; do
    printf 'uci\nsetoption name SyzygyPath value %s\nsetoption name Syzygy50MoveRule value %s\nposition fen %s\ngo depth 4\nquit\n' \
        "$tables" "$rule" "$fen" | timeout 60 bash "$session" "$engine" >engine.out 2>engine.err
    ours=$(class "$(last_score engine.out)")
    move=$(sed -n 's/^bestmove \([a-h1-8qrbn]*\).*/\1/p' engine.out)
    want=$(oracle_class "$fen" "" "$rule")
    classes="$classes $want"
    [ "$ours" = "$want" ] || fail "$fen (50-move rule $rule): the engine says $ours, the tables $want: $(grep 'depth 4' engine.out)"
    after=$(oracle_class "$fen" "$move" "$rule")
    [ "$(negate "$after")" = "$want" ] || fail "$fen: $move leaves a $after for the other side, the root is a $want"
    grep -q 'tbhits [1-9]' engine.out || fail "$fen: no table hits counted: $(grep 'depth 4' engine.out)"
    [ ! -s engine.err ] || fail "$fen: standard error: $(cat engine.err)"
done <<<"$cases"
# The cases must tell: all three verdicts among them.
for v in win draw loss; do
    grep -qw $v <<<"$classes" || fail "no $v among the cases; the table shows nothing for it"
done

# Not in the tables at the root (five pieces), in them after a capture: the
# search's probes give the winning score, and the move keeps the win.
fen='8/3k4/8/8/1n6/8/8/KQ5r w - - 0 1'
printf 'uci\nsetoption name SyzygyPath value %s\nposition fen %s\ngo depth 5\nquit\n' "$tables" "$fen" |
    timeout 60 bash "$session" "$engine" >engine.out 2>&1
move=$(sed -n 's/^bestmove \([a-h1-8qrbn]*\).*/\1/p' engine.out)
[ "$(class "$(last_score engine.out)")" = win ] || fail "$fen: no winning score from the search's probes: $(tail -n 2 engine.out)"
grep -q 'tbhits [1-9]' engine.out || fail "$fen: the search counted no table hits"
[ "$(oracle_class "$fen" "$move" true 8)" = loss ] || fail "$fen: $move does not keep the win"
# With a probe depth beyond the search's, the four-piece positions inside it
# are left to the search (no table score, 20000 less a ply count); smaller
# ones are still probed.
printf 'uci\nsetoption name SyzygyPath value %s\nsetoption name SyzygyProbeDepth value 100\nposition fen %s\ngo depth 5\nquit\n' \
    "$tables" "$fen" | timeout 60 bash "$session" "$engine" >depth.out 2>&1
score=$(last_score depth.out)
[ "${score%% *}" = cp ] && [ "${score#cp }" -lt 17000 ] || fail "probe depth 100: a table score inside the search: $score"
grep -q 'tbhits [1-9]' depth.out || fail "probe depth 100: the smaller tables are not probed either"

# With the path emptied (and new game) the search is a fresh engine's, and
# an engine never given a path shows no table hits.
search='position fen 8/8/8/4k3/8/8/2r5/KQ6 w - - 0 1
go depth 7'
fresh=$(printf 'uci\n%s\nquit\n' "$search" | timeout 60 bash "$session" "$engine" | grep '^info depth' | sed -E 's/ nps [0-9]+//; s/ time [0-9]+//')
with=$(printf 'uci\nsetoption name SyzygyPath value %s\n%s\nsetoption name SyzygyPath value <empty>\nucinewgame\n%s\nquit\n' \
    "$tables" "$search" "$search" | timeout 60 bash "$session" "$engine" | grep '^info depth' | sed -E 's/ nps [0-9]+//; s/ time [0-9]+//')
[ -n "$fresh" ] || fail "no search without tables"
! grep -qE 'tbhits [1-9]' <<<"$fresh" || fail "tbhits without tables: $fresh"
again=$(awk '/^info depth 1 / { n++ } n >= 2' <<<"$with")
[ "$again" = "$fresh" ] || fail "after the tables are let go the search differs from a fresh engine's:
$(diff <(echo "$fresh") <(echo "$again"))"
[ "$(head -n 7 <<<"$with")" != "$fresh" ] || fail "the tables changed nothing in the search; the comparison shows nothing"

# Bad paths: a clear line each, then play without them (a legal move, no
# crash, nothing on standard error). A damaged file is a cut-off table, a
# file of zeros or an empty one; an unreadable one a link to nowhere.
mkdir -p none cut zeros empty partial broken
head -c 1000 "$tables/KQvKR.rtbw" >cut/KQvKR.rtbw
head -c 2000 /dev/zero >zeros/KRvK.rtbw
: >empty/KPvK.rtbz
ln -s "$tables/KQvKR.rtbw" partial/KQvKR.rtbw
ln -s "$tables/KQvKR.rtbz" partial/KQvKR.rtbz
for f in "$tables"/*.rtb[wz]; do ln -s "$f" broken/; done
rm broken/KRvK.rtbw && ln -s "$work/nowhere/KRvK.rtbw" broken/KRvK.rtbw
# PATH|a line that must come|the table hits that follow (0: none printed)
bad="$work/nothere|no folder $work/nothere .*|0
$work/none|no tables in $work/none|0
$work/cut|$work/cut/KQvKR.rtbw is damaged; the folder $work/cut is not used|0
$work/zeros|$work/zeros/KRvK.rtbw is damaged; the folder $work/zeros is not used|0
$work/empty|$work/empty/KPvK.rtbz is damaged; the folder $work/empty is not used|0
$work/partial|34 of the 35 verdict tables up to 4 pieces missing (KQvK.rtbw KRvK.rtbw .*|1
$work/broken|cannot read $work/broken/KRvK.rtbw; its positions are not probed|1
$work/cut:$tables|$work/cut/KQvKR.rtbw is damaged; the folder $work/cut is not used|1"
while IFS='|' read -r path line hits; do
    printf 'uci\nsetoption name SyzygyPath value %s\nposition fen 8/8/8/4k3/8/8/2r5/KQ6 w - - 0 1\ngo depth 5\nisready\nquit\n' \
        "$path" | timeout 60 bash "$session" "$engine" >bad.out 2>bad.err
    status=$?
    [ $status -eq 0 ] || fail "$path: exit status $status"
    grep -qx "info string endgame tables: $line" bad.out || fail "$path: no line \"$line\": $(grep 'info string' bad.out)"
    grep -qx 'bestmove [a-h][1-8][a-h][1-8].*' bad.out && grep -qx readyok bad.out || fail "$path: no move after it"
    [ ! -s bad.err ] || fail "$path: standard error: $(cat bad.err)"
    if [ "$hits" = 0 ]; then
        ! grep -qE 'tbhits [1-9]' bad.out || fail "$path: table hits with no tables loaded: $(grep 'depth 5' bad.out)"
    else
        grep -q ' tbhits ' bad.out || fail "$path: the tables that are there are not used"
    fi
done <<<"$bad"

# Verdicts without distances: the root ranks its moves by them alone, and
# a win still shows and is kept.
mkdir -p verdicts
for f in "$tables"/*.rtbw; do ln -s "$f" verdicts/; done
fen='8/8/8/4k3/8/8/2r5/KQ6 b - - 0 1'
printf 'uci\nsetoption name SyzygyPath value %s\nposition fen %s\ngo depth 4\nquit\n' "$work/verdicts" "$fen" |
    timeout 60 bash "$session" "$engine" >verdicts.out 2>&1
grep -qx "info string endgame tables: 35 of the 35 distance tables up to 4 pieces missing (.*); where one is wanted, the root ranks its moves by verdict alone" verdicts.out ||
    fail "no line for the missing distance tables: $(grep 'info string' verdicts.out)"
want=$(oracle_class "$fen" "" true)
move=$(sed -n 's/^bestmove \([a-h1-8qrbn]*\).*/\1/p' verdicts.out)
[ "$(class "$(last_score verdicts.out)")" = "$want" ] || fail "verdicts alone: $(grep 'depth 4' verdicts.out), the tables say $want"
[ "$(negate "$(oracle_class "$fen" "$move" true)")" = "$want" ] || fail "verdicts alone: $move does not keep the $want"

# Fewer pieces probed than the tables have: with a limit of 0 none; with 3
# the four-piece root is not, its three-piece captures are.
for limit in 0 3; do
    printf 'uci\nsetoption name SyzygyPath value %s\nsetoption name SyzygyProbeLimit value %s\nposition fen 8/8/8/4k3/8/8/8/KBN5 w - - 0 1\ngo depth 5\nquit\n' \
        "$tables" "$limit" | timeout 60 bash "$session" "$engine" >limit.out 2>&1
    [ "$(class "$(last_score limit.out)")" = draw ] ||
        fail "probe limit $limit: the four-piece root still scored by the tables: $(grep 'depth 5' limit.out)"
done
printf 'uci\nsetoption name SyzygyProbeLimit value 8\nsetoption name SyzygyProbeDepth value 0\nsetoption name Syzygy50MoveRule value maybe\nquit\n' |
    timeout 20 bash "$session" "$engine" >options.out 2>&1
for line in 'SyzygyProbeLimit takes a whole number from 0 to 7' 'SyzygyProbeDepth takes a whole number from 1 to 100' \
    'Syzygy50MoveRule takes true or false'; do
    grep -qx "info string $line" options.out || fail "no \"$line\": $(cat options.out)"
done

# xboard: the feature, egtpath, a thinking line with the table's score and a
# move that keeps the win; a bad folder and another kind of table refused.
fen='8/8/8/4k3/8/8/2r5/KQ6 b - - 0 1'
want=$(oracle_class "$fen" "" true)
printf 'xboard\nprotover 2\negtpath syzygy %s\negtpath syzygy %s/nothere\negtpath nalimov /tmp\negtpath syzygy %s\nforce\nsetboard %s\nsd 4\npost\ngo\n' \
    "$tables" "$work" "$tables" "$fen" >xboard.in
(cat xboard.in; sleep 5; printf 'quit\n') | timeout 60 "$engine" >xboard.out 2>&1
grep -qx 'feature egt="syzygy"' xboard.out || fail "xboard: no egt feature: $(head -n 8 xboard.out)"
[ "$(grep -c "^# endgame tables: 35 verdict and 35 distance tables, up to 4 pieces, in $tables\$" xboard.out)" = 2 ] ||
    fail "xboard: egtpath does not load the tables: $(grep endgame xboard.out)"
grep -qx "# endgame tables: no folder $work/nothere .*" xboard.out || fail "xboard: a bad folder is not told"
grep -qx 'Error (only syzygy endgame tables): egtpath nalimov /tmp' xboard.out || fail "xboard: another kind of table is not refused"
score=$(awk '$1 == 4 { s = $2 } END { print s }' xboard.out)
move=$(sed -n 's/^move \(.*\)/\1/p' xboard.out)
[ "$(class "cp ${score:-x}")" = "$want" ] || fail "xboard: score $score at depth 4, the tables say $want"
[ "$(negate "$(oracle_class "$fen" "$move" true)")" = "$want" ] || fail "xboard: $move does not keep the $want"

finish "tablebase: verdicts agree with the oracle, bad paths are told and played through"
