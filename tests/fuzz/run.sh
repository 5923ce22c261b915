#!/usr/bin/env bash
# Runs the libFuzzer targets: first every saved regression input once, then
# each target for a bounded time from the seed corpus in tests/fuzz/corpus
# (new inputs collect in the build folder's corpus/ and are used again by
# the next run there). Prints libFuzzer's coverage (cov: edges reached,
# ft: features) and executions per second for each target.
#
# Usage: run.sh [-b BUILD_DIR] [-s SECONDS] [-j JOBS] [TARGET...]
#   BUILD_DIR  folder of a -DQUORVANE_FUZZ=ON build (default build-fuzz)
#   SECONDS    time per target (default 30)
#   JOBS       targets run at once (default: all)
#   TARGET     protocol, fen, book, uci (default: all four)
# Exit status 0 when no target found a fault.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$root/build-fuzz
seconds=30
jobs=0

while getopts b:s:j:h opt; do
    case $opt in
    b) build=$OPTARG ;;
    s) seconds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) sed -n '/^# Usage:/,/^# Exit/p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(protocol fen book uci)
[ "$jobs" -gt 0 ] 2>/dev/null || jobs=${#targets[@]}
build=$(readlink -f "$build")

# Options per target. The book reader gets files of a few hundred games.
declare -A max_len=([protocol]=4096 [fen]=512 [book]=16384 [uci]=4096)

faults=0
for t in "${targets[@]}"; do
    [ -x "$build/fuzz_$t" ] || { echo "fuzz: $build/fuzz_$t missing (make fuzzbuild)"; exit 1; }
    mkdir -p "$build/corpus/$t" "$build/artifacts"
done

# Inputs that once found a fault, run once each: they must pass now.
for t in "${targets[@]}"; do
    regressions=("$here/regressions/$t"/*)
    [ -e "${regressions[0]}" ] || continue
    if "$build/fuzz_$t" "${regressions[@]}" >"$build/artifacts/$t-regressions.log" 2>&1; then
        echo "fuzz $t: ${#regressions[@]} regression inputs pass"
    else
        echo "fuzz $t: a regression input fails again:"
        grep -aE 'Running:|invariant failed|ERROR|SUMMARY' "$build/artifacts/$t-regressions.log" | tail -n 6
        faults=$((faults + 1))
    fi
done

run_target() {
    local t=$1 log=$build/artifacts/$t.log
    # Absolute paths: the targets work in a folder of their own.
    "$build/fuzz_$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
        -max_len="${max_len[$t]}" -dict="$here/$t.dict" -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$t-" \
        "$build/corpus/$t" "$here/corpus/$t" >"$log" 2>&1
    echo $? >"$build/artifacts/$t.status"
}

pids=()
for t in "${targets[@]}"; do
    while [ ${#pids[@]} -ge "$jobs" ]; do
        wait -n "${pids[@]}"
        still=()
        for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && still+=("$p"); done
        pids=("${still[@]}")
    done
    rm -f "$build/artifacts/$t".{log,status}
    run_target "$t" &
    pids+=($!)
done
wait "${pids[@]}"

for t in "${targets[@]}"; do
    log=$build/artifacts/$t.log
    status=$(cat "$build/artifacts/$t.status" 2>/dev/null || echo "?")
    done_line=$(grep -aE '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1)
    last_line=$(grep -aE '^#[0-9]+[[:space:]]+(DONE|REDUCE|NEW|pulse|INITED)' "$log" | tail -n 1)
    line=${done_line:-$last_line}
    cov=$(grep -oE 'cov: [0-9]+' <<<"$line" | cut -d' ' -f2)
    ft=$(grep -oE 'ft: [0-9]+' <<<"$line" | cut -d' ' -f2)
    corp=$(grep -oE 'corp: [0-9]+' <<<"$line" | cut -d' ' -f2)
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    summary="fuzz $t: ${seconds}s, cov ${cov:-?} ft ${ft:-?} corpus ${corp:-?}, ${runs:-?} runs, ${rate:-?} exec/s"
    if [ "$status" = 0 ]; then
        echo "$summary, no fault"
    else
        faults=$((faults + 1))
        echo "$summary, FAULT (exit status $status):"
        grep -aE 'invariant failed|ERROR:|SUMMARY:|Test unit written|#[0-9]+ +0x' "$log" | head -n 12 | sed 's/^/    /'
        echo "    log: $log"
    fi
done
echo "fuzz: ${#targets[@]} targets, $faults faults"
[ "$faults" -eq 0 ]
