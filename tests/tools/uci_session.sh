#!/usr/bin/env bash
# Runs an engine on the UCI lines of standard input as an interface does:
# after a "go" (but "go infinite" and "go ponder", which wait for "stop" or
# "ponderhit"), the next line is sent only once its "bestmove" has come, so
# that a later line cannot cut the search short. The engine's output goes
# to standard output, its errors to standard error; at the end of the input
# its standard input is closed and the session waits for it to end, with
# the engine's exit status.
# Usage: uci_session.sh ENGINE [ARGS...] <lines
set -u
coproc ENGINE { "$@"; }
pid=$ENGINE_PID
# Copies of the pipes: bash closes the coprocess's own when it ends.
exec {out}<&"${ENGINE[0]}" {in}>&"${ENGINE[1]}"
# Copies engine output up to a line that starts with $1; false if the engine ends first.
copy_until() {
    local line
    while IFS= read -r line <&"$out"; do
        printf '%s\n' "$line"
        [[ $line == "$1"* ]] && return 0
    done
    return 1
}
while IFS= read -r line; do
    printf '%s\n' "$line" >&"$in" 2>/dev/null || break
    case $line in
    go*infinite* | go*ponder*) ;;
    go | go\ *) copy_until bestmove || break ;;
    esac
done
exec {in}>&-
[ -n "${ENGINE[1]:-}" ] && exec {ENGINE[1]}>&-
while IFS= read -r line <&"$out"; do printf '%s\n' "$line"; done
wait "$pid"
