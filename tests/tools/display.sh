# Sourced by the scripts that run an interface headless: a private Xvfb
# display that goes when the script ends or is stopped.
#   start_display DIR [SIZE]  starts Xvfb (its log in DIR/xvfb.log) and sets
#                             $display to its number; SIZE like 1024x768x24
#   find_tool NAME PACKAGE    prints the program's path, or says which Debian
#                             package brings it

find_tool() {
    local name=$1 path
    path=$(PATH=$PATH:/usr/games command -v "$name") || {
        echo "$name not found (Debian package: $2)" >&2
        return 1
    }
    echo "$path"
}

start_display() {
    local dir=$1 size=${2:-800x600x24} xvfb
    xvfb=$(find_tool Xvfb xvfb) || return 1
    # Xvfb picks a free number and writes it to fd 3.
    "$xvfb" -displayfd 3 -nolisten tcp -screen 0 "$size" 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
    display_pid=$!
    trap 'kill "$display_pid" 2>/dev/null' EXIT
    trap 'exit 143' TERM INT # so that the display goes too
    for _ in $(seq 100); do
        [ -s "$dir/display" ] && break
        sleep 0.1
    done
    display=$(head -n 1 "$dir/display")
    [ -n "$display" ] || {
        echo "Xvfb did not start" >&2
        cat "$dir/xvfb.log" >&2
        return 1
    }
}
