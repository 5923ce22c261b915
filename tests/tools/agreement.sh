# Shared by the checks of the builds that run elsewhere (under an emulator,
# under node): source it after defining run TOOL ARGS... (one of the build's
# tools, run where that build runs) and fail.
#
# agrees_with_native WHERE: perft to depth 4 on the standard positions (the
# published counts and the native build's divides), the evaluation and
# quiescence signature, and every position of bench 7 (timings dropped)
# against build/, the native build's folder.
agrees_with_native() {
    local line fen expected out total=0 leaf bench
    while IFS= read -r line; do
        fen=${line%% ;*}
        expected=$(grep -o ';D4 [0-9]*' <<<"$line" | cut -d' ' -f2)
        out=$(run quorvane-perft 4 "$fen")
        [ "${out##*$'\n'}" = "$expected" ] || fail "perft 4 of $fen: ${out##*$'\n'}, published $expected"
        [ "$out" = "$(build/quorvane-perft 4 "$fen")" ] || fail "perft 4 divide of $fen differs from the native build's"
        total=$((total + ${out##*$'\n'}))
    done <tests/data/perft-standard.epd
    echo "perft: depth 4 on the standard positions, $total leaves"

    leaf=$(run quorvane-bench-eval 1000 | grep signature)
    [ "$leaf" = "$(build/quorvane-bench-eval 1000 | grep signature)" ] || fail "evaluation/quiescence signature: $leaf"
    bench=$(run quorvane-bench 7)
    diff <(bench_counts <<<"$bench") <(build/quorvane-bench 7 | bench_counts) ||
        fail "search signature differs from the native build's"
    echo "${bench##*$'\n'} ($1)"
}
# Every position's move, score and counts of a bench; the timings dropped.
bench_counts() { sed -e '/^time: /d' -e 's/ [0-9]* nps$//'; }
