#!/usr/bin/env bash
# Levels of play over both protocols: the options and their refusals, every
# level legal and in time on a short clock with the last line shown
# agreeing with the move, the weakest level playing other moves than full
# strength, a fixed seed replaying its choices, a middling level still
# taking a mate or a queen left hanging, and full strength, searches that
# only study a position and analysis left as they are.
# Usage: levels_test.sh ENGINE PERFT DATA_DIR
set -u
trap "" PIPE
engine=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tools/failures.sh"
session="$here/../tools/uci_session.sh"
cd "$work" || exit 1

find_oracle "the legality checks"

# Middle games after 15 to 19 plies of common openings, of every kind.
middlegames=(
    "r1bq1rk1/2p1bppp/p1np1n2/1p2p3/4P3/1BP2N1P/PP1P1PP1/RNBQR1K1 b - - 0 9"
    "rn1q1rk1/1p2bppp/p2pbn2/4p3/4P3/1NN1BP2/PPPQ2PP/R3KB1R w KQ - 3 10"
    "r1bq1rk1/pp1nbppp/2p1pn2/6B1/2BP4/2N1PN2/PP3PPP/2RQK2R b K - 0 9"
    "r1bq1rk1/ppp1npbp/3p1np1/3Pp3/2P1P3/2N2N2/PP2BPPP/R1BQ1RK1 w - - 1 9"
    "rnb2rk1/pp1nqppp/4p3/2ppP3/3P1P2/2N2N2/PPP3PP/R2QKB1R w KQ - 0 9"
    "r2qkbnr/pp1nppp1/2p4p/7P/3P4/3Q1NN1/PPP2PP1/R1B1K2R b KQkq - 0 10"
    "r1bq1rk1/bpp2ppp/p1np1n2/4p3/4P3/1BPP1N2/PP1N1PPP/R1BQ1RK1 w - - 2 9"
    "r1bq1rk1/ppp1bppp/1nn5/4p3/8/2NP1NP1/PP2PPBP/R1BQ1RK1 w - - 1 9"
    "r1bq1rk1/pp3ppp/2n1pn2/2p5/1bBP4/2N1PN2/PP3PPP/R1BQ1RK1 w - - 1 9"
    "rn1q1rk1/pp3ppp/2p1pn2/5b2/PbBP4/2N1PN2/1P3PPP/R1BQ1RK1 w - - 3 9"
    "r3kb1r/p1ppqppp/b1p5/3nP3/2P5/8/PP2QPPP/RNB1KB1R w KQkq - 1 9"
    "r2q1rk1/pp1bppbp/2np1np1/8/2BNP3/2N1BP2/PPPQ2PP/R3K2R w KQ - 5 10"
    "r1bq1rk1/pp3ppp/2nbpn2/2pp4/3P4/2PBPNB1/PP1N1PPP/R2QK2R b KQ - 6 8"
    "r1bq1rk1/pp2ppbp/2n3p1/2p5/2BPP3/2P1B3/P3NPPP/R2QK2R w KQ - 4 10"
    "r1bq1rk1/pp2ppbp/n2p1np1/2pP4/4PP2/2NB1N2/PPP3PP/R1BQ1RK1 b - - 0 8"
    "rn1q1rk1/1bp1bppp/p3pn2/1p6/3P4/5NP1/PPQ1PPBP/RNB2RK1 w - - 2 10"
    "r1bqk2r/ppp1bppp/8/3p4/1nPPn3/3B1N2/PP3PPP/RNBQ1RK1 w kq - 1 9"
    "rnbqr1k1/pp3pbp/3p1np1/2pP4/4P3/2N2N2/PP2BPPP/R1BQ1RK1 w - - 6 10"
)

uci() { bash "$session" "$engine" 2>&1; }

# ---- The options in both protocols ----
out=$(printf 'uci\nquit\n' | uci)
for line in "option name Skill Level type spin default 20 min 0 max 20" \
    "option name UCI_LimitStrength type check default false" \
    "option name UCI_Elo type spin default 2000 min 1350 max 2000" \
    "option name Random Seed type spin default 0 min 0 max 2147483647"; do
    grep -qxF "$line" <<<"$out" || fail "UCI does not offer: $line"
done
out=$(printf 'xboard\nprotover 2\nquit\n' | timeout 60 "$engine" 2>&1)
for line in 'feature option="Skill Level -spin 20 0 20"' 'feature option="UCI_LimitStrength -check 0"' \
    'feature option="UCI_Elo -spin 2000 1350 2000"' 'feature option="Random Seed -spin 0 0 2147483647"'; do
    grep -qxF "$line" <<<"$out" || fail "xboard is not offered: $line"
done

# The deepest iteration shown by a "go depth 5" at the level in effect:
# full strength reaches 5, the weakest level searches one ply.
depth_shown() { awk '/^info depth/ && / pv / { d = $3 } /^bestmove/ { print d; exit }'; }
position="position fen ${middlegames[0]}"

# Each bad value: one line saying why, and the level in effect stays.
bad_uci=("Skill Level|21" "Skill Level|-1" "Skill Level|five" "Skill Level|" "UCI_Elo|1349" "UCI_Elo|2001"
    "UCI_LimitStrength|yes" "Random Seed|-1" "Random Seed|2147483648")
for start in 20 0; do
    for bad in "${bad_uci[@]}"; do
        name=${bad%%|*} value=${bad#*|}
        out=$(printf 'uci\nsetoption name Skill Level value %s\nsetoption name %s value %s\n%s\ngo depth 5\nquit\n' \
            "$start" "$name" "$value" "$position" | uci)
        said=$(grep -c "^info string $name takes " <<<"$out")
        [ "$said" -eq 1 ] || fail "UCI $name=$value: $said lines of refusal"
        want=$([ "$start" -eq 20 ] && echo 5 || echo 1)
        got=$(depth_shown <<<"$out")
        [ "$got" = "$want" ] || fail "UCI $name=$value refused at level $start: depth $got shown, $want expected"
    done
done
bad_xboard=("Skill Level=21" "Skill Level=x" "UCI_Elo=1000" "UCI_Elo=9999" "UCI_LimitStrength=2" "Random Seed=-5")
for bad in "${bad_xboard[@]}"; do
    out=$(printf 'xboard\nprotover 2\noption %s\nquit\n' "$bad" | timeout 60 "$engine" 2>&1)
    said=$(grep -c "^Error (.*): option $bad\$" <<<"$out")
    [ "$said" -eq 1 ] || fail "xboard option $bad: $said lines of refusal"
done
# Through xboard, with check options as 1 and 0: the lowest UCI_Elo holds
# the search below the 8 plies of full strength, over the level; the level
# set to 0 has its say again once strength is no longer limited.
thinking_depth() { awk '/^ *[0-9]+ +-?[0-9]+ +[0-9]+ +[0-9]+ / { d = $1 } /^move / { print d; exit }'; }
xb_depth() { # option lines -> the deepest thinking line before the move of "sd 8"
    { printf 'xboard\nprotover 2\npost\nsd 8\n%s\nsetboard %s\ngo\n' "$1" "${middlegames[1]}"; sleep 4; echo quit; } |
        timeout 60 "$engine" 2>&1 | thinking_depth
}
got=$(xb_depth $'option Skill Level=20\noption UCI_LimitStrength=1\noption UCI_Elo=1350')
[ "${got:-9}" -lt 8 ] || fail "xboard at UCI_Elo 1350 over level 20: depth ${got:-none} shown, less than 8 expected"
got=$(xb_depth $'option Skill Level=0\noption UCI_LimitStrength=1\noption UCI_Elo=2000')
[ "$got" = 8 ] || fail "xboard at UCI_Elo 2000 over level 0: depth $got shown, 8 expected"
got=$(xb_depth $'option Skill Level=0\noption UCI_LimitStrength=1\noption UCI_LimitStrength=0')
[ "$got" = 1 ] || fail "xboard at level 0, strength no longer limited: depth $got shown, 1 expected"

# ---- Every level legal, in time, and as shown ----
# One session: each "go" on a clock of 1 s; the answer must come before that
# clock is spent, and the last line shown must begin with the move played,
# followed by the expected reply when one is named.
settings=()
for level in $(seq 0 20); do settings+=("setoption name Skill Level value $level"); done
for elo in 1350 1600 1925 2250 2499; do
    settings+=("setoption name UCI_LimitStrength value true
setoption name UCI_Elo value $elo")
done
coproc ENGINE { "$engine" 2>&1; }
exec {from}<&"${ENGINE[0]}" {to}>&"${ENGINE[1]}"
printf 'uci\nsetoption name OwnBook value false\n' >&"$to"
plays=()
k=0
for s in "${settings[@]}"; do
    printf '%s\nucinewgame\n' "$s" >&"$to"
    for j in 0 1 2 3; do
        fen=${middlegames[$(((k + j) % ${#middlegames[@]}))]}
        printf 'position fen %s\nisready\n' "$fen" >&"$to"
        while IFS= read -r -t 60 line <&"$from" && [ "$line" != readyok ]; do :; done
        start=${EPOCHREALTIME/./}
        printf 'go wtime 1000 btime 1000\n' >&"$to"
        last=
        best=
        while IFS= read -r -t 60 line <&"$from"; do
            case $line in
            "info depth "*" pv "*) last=${line##* pv } ;;
            bestmove*) best=$line; break ;;
            esac
        done
        took=$(((${EPOCHREALTIME/./} - start) / 1000))
        label="${s//$'\n'/, } in $fen"
        if [ -z "$best" ]; then
            fail "$label: no bestmove"
            continue
        fi
        [ "$took" -lt 1000 ] || fail "$label: the move took $took ms of a 1000 ms clock"
        read -r _ move _ reply <<<"$best"
        read -r shown1 shown2 _ <<<"$last"
        [ "$shown1" = "$move" ] || fail "$label: bestmove $move, but the last line shown is $last"
        [ -z "$reply" ] || [ "$reply" = "$shown2" ] || fail "$label: ponder $reply, but the last line shown is $last"
        plays+=("$fen|$move|$reply")
    done
    k=$((k + 4))
done
printf 'quit\n' >&"$to"
wait "$ENGINE_PID" 2>/dev/null
[ "${#plays[@]}" -eq $((4 * ${#settings[@]})) ] || fail "${#plays[@]} moves for $((4 * ${#settings[@]})) searches"

if [ -n "$oracle" ]; then
    legal_moves() { printf 'position fen %s\ngo perft 1\nquit\n' "$1" | timeout 20 "$oracle" 2>/dev/null |
        sed -n 's/^\([a-h][1-8][a-h][1-8][qrbn]*\): 1$/\1/p'; }
    for p in "${plays[@]}"; do
        IFS='|' read -r fen move reply <<<"$p"
        legal_moves "$fen" | grep -qxF "$move" || fail "bestmove $move is not legal in $fen"
        if [ -n "$reply" ]; then
            legal_moves "$fen moves $move" | grep -qxF "$reply" || fail "ponder $reply is not legal after $move in $fen"
        fi
    done
fi

# ---- The weakest level against full strength, and the seed ----
# The moves of one session over every middle game: settings, then "go depth 6".
moves_of() {
    { printf 'uci\nsetoption name OwnBook value false\n%s\n' "$1"
      for fen in "${middlegames[@]}"; do printf 'position fen %s\ngo depth 6\n' "$fen"; done
      echo quit; } | uci | sed -n 's/^bestmove \([^ ]*\).*/\1/p' | tr '\n' ' '
}
full=($(moves_of ""))
[ "${#full[@]}" -eq "${#middlegames[@]}" ] || fail "full strength: ${#full[@]} moves for ${#middlegames[@]} positions"
for seed in 1 2 3; do
    weak=($(moves_of $'setoption name Skill Level value 0\nsetoption name Random Seed value '$seed))
    differ=0
    for ((i = 0; i < ${#middlegames[@]}; i++)); do [ "${weak[$i]:-}" != "${full[$i]}" ] && differ=$((differ + 1)); done
    echo "level 0, seed $seed: $differ of ${#middlegames[@]} moves differ from full strength"
    [ $((differ * 10)) -ge $((6 * ${#middlegames[@]})) ] ||
        fail "level 0, seed $seed: only $differ of ${#middlegames[@]} moves differ from full strength"
done
# The same seed, the same choices, in a session of its own; other seeds
# choose otherwise somewhere.
for level in 4 12; do
    fixed=$'setoption name Skill Level value '$level$'\nsetoption name Random Seed value 12345'
    first=$(moves_of "$fixed")
    again=$(moves_of "$fixed")
    [ "$first" = "$again" ] || fail "level $level, seed 12345 twice: $first / $again"
    other=0
    for seed in 1 2 3 4; do
        [ "$(moves_of $'setoption name Skill Level value '$level$'\nsetoption name Random Seed value '$seed)" != "$first" ] &&
            other=$((other + 1))
    done
    [ "$other" -ge 1 ] || fail "level $level: four other seeds all choose as seed 12345"
done

# ---- A middling level takes what is obviously there ----
# Mates in one on the back rank, for both sides, and a queen that a knight
# takes for nothing, for both sides.
obvious=(
    "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1|a1a8"
    "r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1|a8a1"
    "rnb1kb1r/pppp1ppp/5n2/4q3/4P3/2N2N2/PPPP1PPP/R1BQKB1R w KQkq - 0 1|f3e5"
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/4P3/8/PPPP1PPP/RNB1KBNR b KQkq - 0 1|f6h5"
)
for o in "${obvious[@]}"; do
    fen=${o%|*} want=${o#*|}
    taken=$({ printf 'uci\nsetoption name OwnBook value false\nsetoption name Skill Level value 10\n'
              for seed in $(seq 1 10); do
                  printf 'setoption name Random Seed value %d\nposition fen %s\ngo wtime 2000 btime 2000\n' "$seed" "$fen"
              done
              echo quit; } | uci | grep -c "^bestmove $want\b")
    [ "$taken" -ge 8 ] || fail "level 10 plays $want in $fen in only $taken of 10 tries"
done

# ---- What levels leave alone ----
# UCI_Elo at its top is full strength, as is level 20 set again: the same
# lines as the default, iteration by iteration.
lines_of() {
    { printf 'uci\n%s\n' "$1"
      for fen in "${middlegames[@]:0:4}"; do printf 'position fen %s\ngo depth 7\n' "$fen"; done
      echo quit; } | uci | sed -n 's/^info depth \([0-9]*\) .* score \([^ ]* [^ ]*\) .* pv \(.*\)/\1 \2 \3/p; /^bestmove/p'
}
default=$(lines_of "")
[ -n "$default" ] || fail "no lines at full strength"
[ "$(lines_of $'setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 2000')" = "$default" ] ||
    fail "UCI_Elo 2000 searches otherwise than full strength"
[ "$(lines_of $'setoption name Skill Level value 3\nsetoption name Skill Level value 20')" = "$default" ] ||
    fail "level 20 set again searches otherwise than full strength"

# A search that only studies the position, and xboard's analysis, are not
# weakened: the weakest level goes on deepening past its one ply.
out=$({ printf 'uci\nsetoption name Skill Level value 0\nposition fen %s\ngo infinite\n' "${middlegames[2]}"
        sleep 1; printf 'stop\n'; sleep 0.5; echo quit; } | timeout 60 "$engine" 2>&1)
got=$(depth_shown <<<"$out")
[ "${got:-0}" -ge 4 ] || fail "go infinite at level 0 shows depth ${got:-none}, not 4 or more"
out=$({ printf 'xboard\nprotover 2\noption Skill Level=0\npost\nsetboard %s\nanalyze\n' "${middlegames[2]}"
        sleep 1; printf 'exit\n'; sleep 0.3; echo quit; } | timeout 60 "$engine" 2>&1)
got=$(awk '/^ *[0-9]+ +-?[0-9]+ +[0-9]+ +[0-9]+ / { d = $1 } END { print d }' <<<"$out")
[ "${got:-0}" -ge 4 ] || fail "xboard analysis at level 0 shows depth ${got:-none}, not 4 or more"

# A level set while the engine thinks holds from the next search on: the
# search under way stops at the option line and plays at full strength.
out=$({ printf 'xboard\nprotover 2\npost\nnew\nst 30\nsetboard %s\ngo\n' "${middlegames[3]}"
        sleep 1; printf 'option Skill Level=0\n'; sleep 1; printf 'force\nsetboard %s\ngo\n' "${middlegames[4]}"
        sleep 2; echo quit; } | timeout 60 "$engine" 2>&1)
first=$(thinking_depth <<<"$out")
second=$(sed -n '/^move /,$p' <<<"$out" | sed 1d | thinking_depth)
[ "${first:-0}" -ge 4 ] || fail "the search under way when the level changed shows depth ${first:-none}"
[ "${second:-}" = 1 ] || fail "the search after the level changed shows depth ${second:-none}, not 1"

finish PASSED
