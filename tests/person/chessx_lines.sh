#!/usr/bin/env bash
# Several lines in ChessX, as a person asks for them: with the engine set
# up in ChessX's engine list, open the analysis pane, start the analysis
# and raise "Lines" to K. ChessX runs under Xvfb (no window manager: the
# pane floats, and is given a size and place by hand); xdotool clicks and
# types. The engine runs behind a wrapper that logs what passes both ways,
# so that the run is judged from the log as well as from the screenshot:
# ChessX must have sent "setoption name MultiPV value K" and the engine
# answered with lines multipv 1 to K at one depth.
# Usage: chessx_lines.sh ENGINE [K] [OUT_DIR]
#   OUT_DIR (default: a new folder) receives lines.png, the screenshot of
#   the pane, and engine.log.
set -u
engine=$(readlink -f "$1")
k=${2:-3}
out=${3:-$(mktemp -d)}
mkdir -p "$out"
out=$(readlink -f "$out")
for tool in Xvfb xdotool import chessx; do
    command -v "$tool" >/dev/null 2>&1 || [ -x "/usr/games/$tool" ] || {
        echo "missing: $tool"
        exit 2
    }
done
chessx=$(command -v chessx || echo /usr/games/chessx)

home=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    rm -rf "$home"
}
trap cleanup EXIT

# The engine as ChessX starts it: a relay that logs every line, marked
# "> " for ChessX's and "< " for the engine's.
cat >"$home/engine.sh" <<EOF
#!/usr/bin/env bash
coproc E { exec "$engine" 2>/dev/null; }
# A subshell does not see the coprocess's descriptors; copies it does.
exec {to}>&"\${E[1]}" {from}<&"\${E[0]}"
# A list run in the background reads /dev/null unless told otherwise.
( while IFS= read -r l; do printf '%s\n' "\$l" >&"\$to"; printf '> %s\n' "\$l" >>"$out/engine.log"; done ) <&0 &
# Only the relay holds the engine's input: at ChessX's end the engine's
# input ends too, and so does the engine.
exec {to}>&-
while IFS= read -r l <&"\$from"; do printf '%s\n' "\$l"; printf '< %s\n' "\$l" >>"$out/engine.log"; done
EOF
chmod +x "$home/engine.sh"
: >"$out/engine.log"

mkdir -p "$home/.config/chessx"
cat >"$home/.config/chessx/chessx.ini" <<EOF
[Engines]
0\\Name=Quorvane
0\\Command=$home/engine.sh
0\\Directory=$home
0\\Protocol=UCI
EOF

display=:$((50 + RANDOM % 40))
Xvfb "$display" -screen 0 1600x1000x24 >/dev/null 2>&1 &
pids+=($!)
sleep 1
export DISPLAY=$display HOME=$home
"$chessx" >"$home/chessx.log" 2>&1 &
pids+=($!)

wait_window() {
    local i w
    for i in $(seq 1 100); do
        w=$(xdotool search --name "$1" 2>/dev/null | head -n 1)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.2
    done
    return 1
}
main=$(wait_window 'ChessX$') || { echo "no ChessX window"; exit 1; }
sleep 3
# The first start offers to download a database: "Skip Loading".
import -window root "$out/start.png"
xdotool mousemove 795 311 click 1
sleep 1
xdotool windowsize "$main" 1600 1000
sleep 1
# View > Analysis 1.
xdotool mousemove 115 11 click 1
sleep 1
xdotool mousemove 143 440 click 1
sleep 1.5
pane=$(wait_window '^Analysis 1$')
if [ -z "$pane" ]; then
    # Docked: a double click on its title floats it.
    xdotool mousemove 40 9 click --repeat 2 --delay 80 1
    sleep 1
    pane=$(wait_window '^Analysis 1$') || { echo "no analysis pane"; exit 1; }
fi
xdotool windowsize "$pane" 900 330
xdotool windowmove "$pane" 340 640
sleep 1
# "Analyze", then Lines up to K with the spin box's arrow.
xdotool mousemove --window "$pane" 854 35 click 1
sleep 3
for _ in $(seq 2 "$k"); do
    xdotool mousemove --window "$pane" 87 29 click 1
    sleep 0.4
done
sleep 6
import -window root "$out/lines.png"
# Stop.
xdotool mousemove --window "$pane" 854 35 click 1
sleep 1

status=0
grep -q "^> setoption name MultiPV value $k\$" "$out/engine.log" || {
    echo "ChessX did not set MultiPV to $k"
    status=1
}
shown=$(awk -v k="$k" '/^< info depth [0-9]+ seldepth [0-9]+ multipv / { d = $4; line[d] = line[d] " " $8 }
    END { for (d in line) if (line[d] ~ (" " k "$") ) n++; print n + 0 }' "$out/engine.log")
[ "$shown" -gt 0 ] || {
    echo "the engine showed no depth with $k lines"
    status=1
}
echo "screenshot: $out/lines.png; engine log: $out/engine.log; depths with $k lines: $shown"
exit $status
