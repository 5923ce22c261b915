# Shared by the tests of the judges: a scratch folder, a count of failures
# and the check of one verdict. Source it after setting `here`.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# verdict NAME EXPECT TEXT OUT STATUS: the judge printed OUT and ended with
# STATUS; EXPECT sound or faulty; TEXT must be in OUT ("" for nothing).
verdict() {
    local name=$1 expect=$2 text=$3 out=$4 status=$5
    if [ "$expect" = sound ] && { [ "$status" -ne 0 ] || grep -q '^problem:' <<<"$out"; }; then
        fail "$name: judged faulty: $out"
    elif [ "$expect" = faulty ] && [ "$status" -eq 0 ]; then
        fail "$name: judged sound: $out"
    fi
    [ -z "$text" ] || grep -qF -- "$text" <<<"$out" || fail "$name: expected \"$text\" in: $out"
}

# finish WHAT: the test's last line and status.
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures failure(s)"
        exit 1
    fi
    echo "$1: all checks passed"
}
