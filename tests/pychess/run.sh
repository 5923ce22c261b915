#!/usr/bin/env bash
# A game against the engine in Debian's PyChess, with its hint pane on, under
# a private Xvfb display: PyChess starts in a fresh home whose settings make
# the engine its only added engine, the opponent on the welcome page and the
# hint analyser; drive.py plays White as a person would (xdotool) and
# judge.py reads PyChess's debug log.
#
# Usage: run.sh [-e ENGINE] [-o DIR] [MOVES]
#   ENGINE  the engine binary (default build/quorvane of this checkout)
#   DIR     where PyChess's home, log and screenshots are kept (default build/pychess)
#   MOVES   moves of each side (default 6)
# Exit status 0 only when the game was played and the judge found no fault.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$root/tests/tools/display.sh"

engine=$root/build/quorvane
out=$root/build/pychess
moves=6
usage() { sed -n '/^# Usage:/,/^# Exit/p' "$0" | sed 's/^# \{0,1\}//'; }
while getopts e:o:h opt; do
    case $opt in
    e) engine=$OPTARG ;;
    o) out=$OPTARG ;;
    *) usage; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] && moves=$1
[[ $moves =~ ^[1-9][0-9]*$ ]] || { usage; exit 2; }

pychess=$(find_tool pychess pychess) || exit 1
find_tool xdotool xdotool >/dev/null || exit 1
find_tool import imagemagick >/dev/null || exit 1
# PyChess and its modules are Debian's Python's.
python=/usr/bin/python3
[ -x "$engine" ] || { echo "pychess: engine $engine not found; build it first" >&2; exit 1; }
engine=$(readlink -f "$engine")

rm -rf "$out"
mkdir -p "$out/home/.config/pychess" "$out/home/.local/share/pychess" "$out/shots"
out=$(readlink -f "$out")
start_display "$out" 1280x1024x24 || exit 1

# The engine as PyChess lists it: by the file's name, found by its path.
name=$(basename "$engine")
label=${name^}
md5=$(md5sum "$engine" | cut -d ' ' -f 1)
cat >"$out/home/.config/pychess/engines.json" <<EOF
[{"name": "$name", "protocol": "xboard", "command": "$engine", "recheck": true}]
EOF
# The welcome page's opponent list holds "Human Being", then the engines by
# name: PyChess's own engine, then ours. Hints on, from our engine (known by
# its checksum); PyChess's own opening book not played for the engine; no
# tips, downloads, online endgame tables, sounds or saving.
cat >"$out/home/.config/pychess/config" <<EOF
[General]
show_tip_at_startup = False
dont_show_externals_at_startup = True
download_chess_db = False
download_scoutfish = False
usesounds = False
autosave = False
saveowngames = False
online_egtb_check = False
hint_mode = True
analyzer_check = True
ana_combobox = $md5
spy_mode = False
inv_analyzer_check = False
newgametasker_playercombo = 2
taskerskillslider = 20
book_depth_max = 0
EOF

# Only Debian's own programs besides ours: other engines in /usr/games stay
# out of PyChess's list. Its settings and log go where the fresh home says.
(cd "$out" && exec env HOME="$out/home" XDG_CONFIG_HOME="$out/home/.config" \
    XDG_DATA_HOME="$out/home/.local/share" XDG_CACHE_HOME="$out/home/.cache" LC_ALL=C.UTF-8 \
    DISPLAY=":$display" PATH=/usr/bin:/bin \
    timeout -k 10 600 "$pychess" --log-debug --no-version-check >"$out/pychess.out" 2>"$out/pychess.err" </dev/null) &
pychess_pid=$!

(cd "$here" && DISPLAY=":$display" "$python" drive.py "$out/home/.local/share/pychess" "$out/shots" "$moves" "$label") |
    tee "$out/drive.log"
kill -TERM "$pychess_pid" 2>/dev/null
wait "$pychess_pid"

log=$(ls "$out"/home/.local/share/pychess/*.log 2>/dev/null | tail -n 1)
cp "${log:-/dev/null}" "$out/pychess.log"
(cd "$here" && "$python" judge.py "$out/pychess.log" "$moves" "$label")
