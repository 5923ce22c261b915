# Shared by the tests of the judges: the check of one verdict, beside the
# scratch folder and failure count of every script test. Source it after
# setting `here`.
. "$here/../tools/failures.sh"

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
