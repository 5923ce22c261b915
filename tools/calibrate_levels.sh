#!/usr/bin/env bash
# Calibrates UCI_Elo against an independent scale: Debian's stockfish with its
# own UCI_LimitStrength and UCI_Elo. At each point the engine at UCI_Elo X
# plays stockfish at UCI_Elo X under real xboard, both behind polyglot, with
# colours alternating and no pondering (tests/match/run.sh plays and judges
# the games). A point scores 35-65% when the mapping in search/skill.cpp
# holds there. Re-run it whenever the search changes strength.
#
# A point is X (both sides at UCI_Elo X), or OURS:X with OURS one of
# "full" (the engine at full strength), "skill=N" (Skill Level N) or an Elo,
# against stockfish at UCI_Elo X.
#
# Usage: calibrate_levels.sh [-e ENGINE] [-o DIR] [-t MOVES/SECONDS] [-j JOBS] [-g GAMES] [POINT...]
#   ENGINE  the engine binary (default build/quorvane of this checkout)
#   DIR     where the matches are kept (default build/calibrate), one folder
#           a point, and results.txt, the table
#   MOVES/SECONDS  time control (default 40/10)
#   JOBS    games played at once per point (default 3; the points are
#           played at the same time, so JOBS x points games at once)
#   GAMES   games per point (default 60)
#   POINT   default 1400 1800 2200
# Prints one line a point: games, wins/draws/losses of the engine, its score
# with a 95% interval (trinomial), the Elo difference with its interval, and
# the abnormal endings, which count by their result.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

engine=$root/build/quorvane
out=$root/build/calibrate
tc=40/10
jobs=3
games=60
usage() { sed -n '/^# Usage:/,/^# Prints/p' "$0" | sed 's/^# \{0,1\}//' | sed '$d'; }
while getopts e:o:t:j:g:h opt; do
    case $opt in
    e) engine=$OPTARG ;;
    o) out=$OPTARG ;;
    t) tc=$OPTARG ;;
    j) jobs=$OPTARG ;;
    g) games=$OPTARG ;;
    *) usage; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
points=("$@")
[ ${#points[@]} -eq 0 ] && points=(1400 1800 2200)
for p in "${points[@]}"; do
    [[ $p =~ ^((full|skill=[0-9]+|[0-9]+):)?[0-9]+$ ]] || { echo "calibrate: bad point $p" >&2; usage; exit 2; }
done
mkdir -p "$out"

. "$root/tests/tools/games.sh"
# score W D L: the score, its interval and the Elo difference with its own.
score() {
    local points n s lo hi elo elo_lo elo_hi
    read -r points n s lo hi elo elo_lo elo_hi < <(match_score "$1" "$2" "$3")
    if [ "$points" = none ]; then
        echo "no scored games"
    else
        printf '%5.1f%% (%5.1f%% .. %5.1f%%)  Elo %s (%s .. %s)' "$s" "$lo" "$hi" "$elo" "$elo_lo" "$elo_hi"
    fi
}

dir_of() { echo "$out/point-${1//[:=]/-}"; }
ours_of() { if [[ $1 == *:* ]]; then echo "${1%%:*}"; else echo "$1"; fi; }

pids=()
for p in "${points[@]}"; do
    theirs=${p##*:}
    ours=$(ours_of "$p")
    case $ours in
    full) our_options="" ;;
    skill=*) our_options="Skill Level=${ours#skill=}" ;;
    *) our_options="UCI_LimitStrength=true,UCI_Elo=$ours" ;;
    esac
    dir=$(dir_of "$p")
    bash "$root/tests/match/run.sh" -u -n -O stockfish -e "$engine" -o "$dir" -t "$tc" -j "$jobs" \
        -x "$our_options" -X "UCI_LimitStrength=true,UCI_Elo=$theirs" "$games" >"$dir.log" 2>&1 &
    pids+=($!)
done
wait "${pids[@]}"

: >"$out/results.txt"
for p in "${points[@]}"; do
    theirs=${p##*:}
    ours=$(ours_of "$p")
    dir=$(dir_of "$p")
    # Every game by its result, abnormal ones too (a time forfeit is a loss).
    w=0 d=0 l=0
    for i in $(seq "$games"); do
        g=$dir/game-$i/game.pgn
        res=$(sed -n 's/^\[Result "\(.*\)"\]/\1/p' "$g" 2>/dev/null | head -n 1)
        # run.sh gives the engine White in the odd games.
        if [ $((i % 2)) -eq 1 ]; then
            case $res in 1-0) w=$((w + 1)) ;; 0-1) l=$((l + 1)) ;; 1/2-1/2) d=$((d + 1)) ;; esac
        else
            case $res in 0-1) w=$((w + 1)) ;; 1-0) l=$((l + 1)) ;; 1/2-1/2) d=$((d + 1)) ;; esac
        fi
    done
    abnormal=$(sed -n 's/^match: .*, \([0-9]*\) abnormal endings$/\1/p' "$dir.log")
    printf '%-14s games %3d  +%d =%d -%d  score %s  abnormal %s\n' \
        "$ours:$theirs" $((w + d + l)) "$w" "$d" "$l" "$(score "$w" "$d" "$l")" "${abnormal:-?}" | tee -a "$out/results.txt"
    grep '^  abnormal:' "$dir.log" | tee -a "$out/results.txt"
done
