#!/usr/bin/env bash
# The engine in xboard as a person uses it: xboard with its board and menus
# under a private Xvfb display, driven by xdotool clicking squares and menu
# items, each step waiting on xboard's debug log:
#   game      1. e4, Move Now while the engine thinks; 2. d4, and Retract Move
#             after the reply; 2. Nf3 instead, and the engine's reply; Hint
#   analysis  Analysis Mode from the menu; Nc3 on the board, back one move
#             with the "<" button, c3 instead; Edit Game ends it
#   edit      Edit Position from the menu, a pawn moved by hand, Machine Black
# White's moves are legal whatever the engine answered. A screenshot of each
# step is kept (DIR/*.png); judge.sh reads the debug log.
#
# Usage: run.sh [-p] [-e ENGINE] [-o DIR]
#   -p      with pondering on (xboard's -ponder): Move Now, the take-back and
#           Hint then come while the engine ponders or thinks
#   ENGINE  the engine binary (default build/quorvane of this checkout)
#   DIR     where the screenshots, the debug log and xboard's output are
#           kept (default build/person)
# Exit status 0 only when every step was done and the judge found no fault.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$root/tests/tools/display.sh"

engine=$root/build/quorvane
out=$root/build/person
ponder=-xponder
usage() { sed -n '/^# Usage:/,/^# Exit/p' "$0" | sed 's/^# \{0,1\}//'; }
while getopts pe:o:h opt; do
    case $opt in
    p) ponder=-ponder ;;
    e) engine=$OPTARG ;;
    o) out=$OPTARG ;;
    *) usage; exit 2 ;;
    esac
done
xboard=$(find_tool xboard xboard) || exit 1
find_tool xdotool xdotool >/dev/null || exit 1
find_tool import imagemagick >/dev/null || exit 1
[ -x "$engine" ] || { echo "person: engine $engine not found; build it first" >&2; exit 1; }
engine=$(readlink -f "$engine")
case $engine in *[[:space:]]*) echo "person: the engine path must not hold spaces: $engine" >&2; exit 1 ;; esac

rm -rf "$out"
mkdir -p "$out/home" "$out/engine"
out=$(readlink -f "$out")
start_display "$out" 1280x1024x24 || exit 1
export DISPLAY=:$display
log=$out/debug.log

# Five minutes for 40 moves: the engine thinks for seconds, long enough to
# be told to move now.
(cd "$out" && exec env HOME="$out/home" timeout -k 10 600 "$xboard" \
    -fcp "$engine" -fd "$out/engine" -saveSettingsOnExit false "$ponder" \
    -tc 5 -mps 40 -boardSize Middling \
    -debug -nameOfDebugFile "$log" >"$out/xboard.out" 2>"$out/xboard.err" </dev/null) &
xboard_pid=$!
trap 'kill "$xboard_pid" 2>/dev/null; kill "$display_pid" 2>/dev/null' EXIT

bound=60 # seconds for any one thing to happen
# count PATTERN: lines of the debug log that match (extended regex).
count() {
    local n
    n=$(grep -acE "$1" "$log" 2>/dev/null)
    echo "${n:-0}"
}
# wait_for WHAT PATTERN N: until the log holds N lines matching PATTERN.
wait_for() {
    local what=$1 pattern=$2 n=$3 waited=0
    while [ "$(count "$pattern")" -lt "$n" ]; do
        if [ "$waited" -ge $((bound * 5)) ] || ! kill -0 "$xboard_pid" 2>/dev/null; then
            echo "person: no $what within $bound s" | tee -a "$out/steps"
            shot "stuck-$(echo "$what" | tr -c 'a-z0-9\n' -)"
            return 1
        fi
        sleep 0.2
        waited=$((waited + 1))
    done
}
shot() { import -window root "$out/$1.png"; }
step() { echo "step: $*" >>"$out/steps"; echo "person: $*"; }

# The board as xboard draws it at this size, White at the bottom: squares of
# 50 pixels from (3, 89) in its window at the top left.
square() {
    local file=$(($(printf %d "'${1:0:1}") - 97)) rank=${1:1:1}
    echo $((28 + 50 * file)) $((114 + 50 * (8 - rank)))
}
click() { xdotool mousemove "$1" "$2" click 1; sleep 0.4; }
move() { click $(square "$1"); click $(square "$2"); }
# The menu bar, and the items of the menus used.
declare -A menu=([Edit]=63 [Mode]=157 [Engine]=273)
declare -A item=([Mode/Machine Black]=60 [Mode/Analysis Mode]=102 [Mode/Edit Game]=144
    [Mode/Edit Position]=165 [Engine/Hint]=189 [Engine/Move Now]=239 [Engine/Retract Move]=260)
choose() {
    click "${menu[$1]}" 14
    click $((${menu[$1]} + 40)) "${item[$1/$2]}"
}

sent() { echo "^[0-9]+ >first : $1\$"; }
engine_moves='^[0-9]+ <first : move '
thinking='^[0-9]+ <first : +[0-9]+ +-?[0-9]+ +[0-9]+ +[0-9]+ '

run_steps() {
    wait_for "feature line" "$(sent 'accepted done')" 1 || return 1
    sleep 2
    # The start-up tip sits on the board until clicked.
    click 200 280
    sleep 1
    shot start

    step "game: 1. e4, then Move Now"
    move e2 e4
    wait_for "e2e4 sent" "$(sent e2e4)" 1 || return 1
    choose Engine "Move Now"
    wait_for "\"?\" sent" "$(sent '\?')" 1 || return 1
    wait_for "move after Move Now" "$engine_moves" 1 || return 1
    sleep 1
    shot movenow
    step "game: 2. d4, then Retract Move"
    move d2 d4
    wait_for "reply to d4" "$engine_moves" 2 || return 1
    sleep 1
    choose Engine "Retract Move"
    wait_for "take-back sent" "$(sent '(remove|undo)')" 1 || return 1
    sleep 1
    shot takeback
    step "game: 2. Nf3 instead"
    move g1 f3
    wait_for "reply to Nf3" "$engine_moves" 3 || return 1
    sleep 1
    shot game
    step "game: Hint"
    choose Engine Hint
    wait_for "hint sent" "$(sent hint)" 1 || return 1
    wait_for "hint" '^[0-9]+ <first : Hint: ' 1 || return 1
    sleep 1
    shot hint
    # xboard shows the hint in a box of its own over the menus: its OK.
    click 152 41

    step "analysis: Analysis Mode, Nc3, back, c3"
    choose Mode "Analysis Mode"
    wait_for "analyze sent" "$(sent analyze)" 1 || return 1
    # With no window manager the engine's output window opens on top of the
    # board and menus: below the board with it.
    local waited=0 output=""
    while [ -z "$output" ] && [ "$waited" -lt $((bound * 5)) ]; do
        output=$(xdotool search --onlyvisible --name '^Engine Output$' 2>/dev/null | head -n 1)
        sleep 0.2
        waited=$((waited + 1))
    done
    [ -n "$output" ] && xdotool windowmove "$output" 0 520
    wait_for "thinking line" "$thinking" $(($(count "$thinking") + 1)) || return 1
    move b1 c3
    wait_for "b1c3 sent" "$(sent b1c3)" 1 || return 1
    wait_for "thinking line after Nc3" "$thinking" $(($(count "$thinking") + 1)) || return 1
    sleep 1
    # The "<" button beside the move shown, above the board.
    click 336 72
    wait_for "undo sent" "$(sent undo)" 1 || return 1
    wait_for "thinking line after the undo" "$thinking" $(($(count "$thinking") + 1)) || return 1
    move c2 c3
    wait_for "c2c3 sent" "$(sent c2c3)" 1 || return 1
    wait_for "thinking line after c3" "$thinking" $(($(count "$thinking") + 1)) || return 1
    sleep 2
    shot analysis
    choose Mode "Edit Game"
    wait_for "exit sent" "$(sent exit)" 1 || return 1

    # Black has the move after 3. c3, and keeps it in the set-up position.
    step "edit: Edit Position, a2-a3 by hand, Machine Black"
    choose Mode "Edit Position"
    sleep 1
    move a2 a3
    sleep 1
    shot edit
    local before
    before=$(count "$engine_moves")
    choose Mode "Machine Black"
    wait_for "engine's move in the set-up position" "$engine_moves" $((before + 1)) || return 1
    sleep 1
    shot edit-played
    step "done"
}
run_steps
kill -TERM "$xboard_pid" 2>/dev/null
wait "$xboard_pid"
bash "$here/judge.sh" "$out"
