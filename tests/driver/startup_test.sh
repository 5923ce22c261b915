#!/usr/bin/env bash
# Start-up: the greeting and the one prompt, the ways the program ends, and
# the -sd command line.
# Usage: startup_test.sh ENGINE PERFT DATA_DIR
set -u
engine=$1
. "$(dirname "$0")/../tools/failures.sh"

# Runs the engine with the given input text and arguments; the output goes
# to $work/out, the exit status to $status.
run() {
    local input=$1
    shift
    printf '%s' "$input" | timeout 20 "$engine" "$@" >"$work/out" 2>"$work/err"
    status=$?
}

# The greeting: an empty line, the name line, a notice, an empty line, then
# the prompt "> ", and nothing else before "quit". Into a pipe the prompt
# ends its line (an interface takes only lines that begin with a protocol
# word); on a terminal it has no line end.
check_greeting() {
    local what=$1 file=$2 ending=${3:-3e200a}
    local lines
    lines=$(wc -l <"$file")
    [ "$lines" -eq $((${#ending} == 6 ? 5 : 4)) ] || fail "$what: wrong number of lines: $lines"
    [ -z "$(sed -n 1p "$file")" ] || fail "$what: first line not empty"
    local name
    name=$(sed -n 2p "$file")
    case "$name" in *Quorvane*) ;; *) fail "$what: name line lacks Quorvane: $name" ;; esac
    case "$name" in *5.3.1*) ;; *) fail "$what: name line lacks 5.3.1: $name" ;; esac
    case "$name" in *KX*) ;; *) fail "$what: name line lacks KX: $name" ;; esac
    [ -n "$(sed -n 3p "$file")" ] || fail "$what: notice line empty"
    [ -z "$(sed -n 4p "$file")" ] || fail "$what: fourth line not empty"
    [ "$(tail -c $((${#ending} / 2)) "$file" | od -An -tx1 | tr -d ' \n')" = "$ending" ] ||
        fail "$what: output does not end with the prompt '> ' (bytes $ending)"
    [ "$(tail -n 1 "$file")" = "> " ] || fail "$what: the last line is not the bare prompt"
}

run $'quit\n'
[ "$status" -eq 0 ] || fail "quit: exit status $status"
check_greeting "quit" "$work/out"
cp "$work/out" "$work/greeting"

# On a terminal the prompt has no line end. The terminal turns each line end
# into CR LF, which is taken out before the same checks.
if command -v script >/dev/null; then
    script -qec "'$engine' </dev/null" /dev/null </dev/null | tr -d '\r' >"$work/tty"
    check_greeting "terminal" "$work/tty" 3e20
fi

# Without a line end, and with the line end of another system.
run 'quit'
[ "$status" -eq 0 ] || fail "quit without line end: exit status $status"
run $'quit\r\n'
[ "$status" -eq 0 ] || fail "quit with CR LF: exit status $status"

# End of input at once ends the program as quit does.
timeout 20 "$engine" </dev/null >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 0 ] || fail "closed input: exit status $status"
check_greeting "closed input" "$work/out"

# End of input after a line that is not quit.
run $'xyzzy\n'
[ "$status" -eq 0 ] || fail "input ending after another line: exit status $status"

# -sd with a depth, with a depth and a position (force mode, so nothing is
# played), and the forms that are ignored or only partly read.
fen='r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4'
run $'quit\n' -sd 6 "$fen"
[ "$status" -eq 0 ] || fail "-sd 6 FEN: exit status $status"
cmp -s "$work/out" "$work/greeting" || fail "-sd 6 FEN: output differs from the plain greeting"
[ ! -s "$work/err" ] || fail "-sd 6 FEN: wrote to standard error"

black_fen='4k3/8/8/8/8/8/4P3/4K3 b - - 0 1'
run $'quit\n' -sd 3 "$black_fen"
[ "$status" -eq 0 ] || fail "-sd 3 black FEN: exit status $status"
cmp -s "$work/out" "$work/greeting" || fail "-sd 3 black FEN: output differs from the plain greeting"

for args in "-sd" "-sd 6" "-sd abc" "-sdx 6" "-s" "-help" "benchmark"; do
    # shellcheck disable=SC2086
    run $'quit\n' $args
    [ "$status" -eq 0 ] || fail "arguments '$args': exit status $status"
    check_greeting "arguments '$args'" "$work/out"
done
run $'quit\n' -sd 6 "$fen" extra
[ "$status" -eq 0 ] || fail "-sd 6 FEN extra: exit status $status"
cmp -s "$work/out" "$work/greeting" || fail "-sd 6 FEN extra: output differs from the plain greeting"

# Closing the input at once with -sd and a position.
timeout 20 "$engine" -sd 6 "$fen" </dev/null >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 0 ] || fail "-sd 6 FEN, closed input: exit status $status"

# --help: the command-line forms, at once, without the greeting or reading
# input (the input here would make the engine reply to e2e4).
run $'e2e4\n' --help
[ "$status" -eq 0 ] || fail "--help: exit status $status"
for form in "quorvane -sd DEPTH [FEN]" "quorvane bench [DEPTH]" "quorvane --help" '"uci"'; do
    grep -qF -- "$form" "$work/out" || fail "--help: no \"$form\" in: $(cat "$work/out")"
done
! grep -qE 'Quorvane 5|^move |^> ' "$work/out" || fail "--help: greeting, prompt or move printed: $(cat "$work/out")"
[ ! -s "$work/err" ] || fail "--help: wrote to standard error"

# bench [DEPTH]: the benchmark tool's output from the engine itself (the
# timings aside), ending with the bench line, status 0; a depth that is
# no number or too small searches depth 1, as the tool's does. Input is not
# read.
# The tool is the one beside the perft tool: of the same build, or the
# native build's when the engine runs in an emulator.
bench_tool="$(dirname "${2:-$engine}")/quorvane-bench"
# The node counts without the timing line and the speed figure.
counts() { sed -e '/^time: /d' -e 's/ [0-9]* nps$//' "$@"; }
for depth in 1 2 x 0; do
    run $'e2e4\n' bench "$depth"
    [ "$status" -eq 0 ] || fail "bench $depth: exit status $status"
    tail -n 1 "$work/out" | grep -qE '^bench: [0-9]+ nodes [0-9]+ nps$' ||
        fail "bench $depth: last line is not the bench line: $(tail -n 1 "$work/out")"
    if [ -x "$bench_tool" ]; then
        diff <(counts "$work/out") <("$bench_tool" "$depth" | counts) >/dev/null ||
            fail "bench $depth: differs from quorvane-bench $depth"
    else
        fail "quorvane-bench not found beside the engine"
    fi
done
run '' bench 1
cp "$work/out" "$work/bench1"
run '' bench 2
! cmp -s <(counts "$work/out") <(counts "$work/bench1") ||
    fail "bench 2 searched as bench 1"

finish "startup: all checks passed"
