#!/usr/bin/env bash
# A saved game analysed by the engine under real xboard, headless (-noGUI
# under a private Xvfb display), as a user does it with
#   xboard -fcp ENGINE -initialMode AnalyzeFile -lgf GAME
# xboard sends "analyze", then steps through the game sending one move after
# another, a second (-td) apart, and sends "exit" after the last position.
# It does not end by itself there, so this script ends it once "exit" is in
# its debug log, with the signal that makes it send "quit" and close.
#
# Usage: run.sh [-e ENGINE] [-o DIR] [-d SECONDS] [GAME]
#   ENGINE   the engine binary (default build/quorvane of this checkout)
#   DIR      where xboard's debug log and output are kept (default build/analysis)
#   SECONDS  time per position (xboard's -td; default 1)
#   GAME     the saved game (default: a game the engine played, tests/analysis/game.pgn)
# Exit status 0 only when the judge (judge.sh) finds the analysis sound.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$root/tests/tools/display.sh"

engine=$root/build/quorvane
out=$root/build/analysis
delay=1
game=$here/game.pgn

usage() { sed -n '/^# Usage:/,/^# Exit/p' "$0" | sed 's/^# \{0,1\}//'; }
while getopts e:o:d:h opt; do
    case $opt in
    e) engine=$OPTARG ;;
    o) out=$OPTARG ;;
    d) delay=$OPTARG ;;
    *) usage; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] && game=$1
[[ $delay =~ ^[0-9]+(\.[0-9]+)?$ ]] || { usage; exit 2; }
[ -r "$game" ] || { echo "analysis: no game $game" >&2; exit 2; }
game=$(readlink -f "$game")

xboard=$(find_tool xboard xboard) || exit 1
[ -x "$engine" ] || { echo "analysis: engine $engine not found; build it first" >&2; exit 1; }
engine=$(readlink -f "$engine")
case $engine in *[[:space:]]*) echo "analysis: the engine path must not hold spaces: $engine" >&2; exit 1 ;; esac

rm -rf "$out"
mkdir -p "$out/home" "$out/engine"
out=$(readlink -f "$out")
start_display "$out" || exit 1

plies=$(bash "$here/judge.sh" --plies "$game")
# Generous: twice the stepping time, and a minute for start-up and slack.
bound=$(awk -v p="$plies" -v d="$delay" 'BEGIN { printf "%d", 2 * (p + 1) * d + 60 }')

(cd "$out" && exec env HOME="$out/home" DISPLAY=":$display" "$xboard" -noGUI -xexit \
    -saveSettingsOnExit false -fcp "$engine" -fd "$out/engine" \
    -initialMode AnalyzeFile -lgf "$game" -td "$delay" \
    -debug -nameOfDebugFile "$out/debug.log" >"$out/xboard.out" 2>"$out/xboard.err" </dev/null) &
xboard_pid=$!

# The analysis is over when xboard has sent "exit" after "analyze".
finished() { grep -aqE '^[0-9]+ >first : exit$' "$out/debug.log" 2>/dev/null; }
waited=0
while kill -0 "$xboard_pid" 2>/dev/null && ! finished && [ "$waited" -lt "$bound" ]; do
    sleep 1
    waited=$((waited + 1))
done
if kill -0 "$xboard_pid" 2>/dev/null; then
    finished || echo "analysis did not end within $bound seconds" >"$out/unfinished"
    sleep 1 # for the engine's last lines
    kill -TERM "$xboard_pid"
    for _ in $(seq 30); do
        kill -0 "$xboard_pid" 2>/dev/null || break
        sleep 1
    done
    kill -KILL "$xboard_pid" 2>/dev/null && echo "xboard did not close on a TERM signal" >>"$out/unfinished"
    wait "$xboard_pid"
    echo "ended" >"$out/status"
else
    wait "$xboard_pid"
    echo "$?" >"$out/status"
fi

bash "$here/judge.sh" "$out" "$game"
