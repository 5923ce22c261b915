# Shared by the script tests: a scratch folder removed at exit, a count of
# failures, and the test's last line and status. Source it; a test that
# needs more at exit sets its own trap, which then removes "$work" too.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# finish PASSED: the count of failures and status 1, or PASSED when none.
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures failure(s)"
        exit 1
    fi
    echo "$1"
}

# find_oracle WHAT: Debian's stockfish, the independent engine of the
# legality checks, in $oracle; empty, with a note that WHAT are skipped,
# when it is not installed.
find_oracle() {
    oracle=$(PATH=$PATH:/usr/games command -v stockfish) || oracle=
    [ -n "$oracle" ] || echo "note: no stockfish found; $1 by an independent engine are skipped"
}
