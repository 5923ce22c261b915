#!/usr/bin/env bash
# Runs every check at once, each into its own log in build/checks/: the tests
# of the 64-bit, 32-bit and sanitizer builds, the cross-build signature, the
# Windows and ARM builds under their emulators, the install check, the
# Debian package and the Windows zips, a bounded fuzz run, short matches under
# xboard (over xboard's protocol, at a fixed time per move and over UCI
# through polyglot; Chess960 against stockfish and against itself), a saved game analysed in xboard, a game in PyChess with
# its hints on and xboard used through its menus and board as a person does.
# A check is one line of the table below; its log is printed when it fails.
set -uo pipefail
cd "$(dirname "$0")/.."
logs=build/checks
rm -rf "$logs"
mkdir -p "$logs"

names=()
pids=()
status=()
# check NAME COMMAND...: runs COMMAND in the background, output to NAME.log.
check() {
    local name=$1
    shift
    ("$@") >"$logs/$name.log" 2>&1 &
    names+=("$name")
    pids+=($!)
}

# collect: waits for every check started so far and keeps its exit status.
collect() {
    local i
    for i in "${!pids[@]}"; do
        [ -n "${status[$i]:-}" ] && continue
        wait "${pids[$i]}"
        status[$i]=$?
    done
}

check tests-build      bash -c 'cd build && ctest --output-on-failure'
check tests-build32    bash -c 'cd build32 && ctest --output-on-failure'
check tests-build-asan bash -c 'cd build-asan && ctest --output-on-failure'
check tsan             bash tests/tsan.sh
check signature        bash tests/signature.sh
check cross-win64      bash tests/cross/check.sh build-win64
check cross-win32      bash tests/cross/check.sh build-win32
check cross-arm64      bash tests/cross/check.sh build-arm64
check web              bash tests/web/check.sh build-web
check install          bash tests/install/check.sh
check package          bash tests/install/package.sh
check fuzz             bash tests/fuzz/run.sh -b build-fuzz -s 30
collect
check match            timeout 600 bash tests/match/run.sh -e build/quorvane -o build/match -t 40/10 4
check match-uci        timeout 600 bash tests/match/run.sh -u -e build/quorvane -o build/match-uci -t 40/10 4
check match-st         timeout 600 bash tests/match/run.sh -e build/quorvane -o build/match-st -s 1 -j 2 2
check match-960        timeout 600 bash tests/match/run.sh -9 -O stockfish -e build/quorvane -o build/match-960 -t 40/10 -j 2 2
check match-960-self   timeout 600 bash tests/match/run.sh -u -9 -O self -e build/quorvane -o build/match-960-self -t 40/10 -j 2 2
check match-levels     timeout 600 bash tests/match/run.sh -u -n -O stockfish -x UCI_LimitStrength=true,UCI_Elo=1400 -X UCI_LimitStrength=true,UCI_Elo=1400 -e build/quorvane -o build/match-levels -t 40/10 -j 2 2
check analysis         timeout 400 bash tests/analysis/run.sh -e build/quorvane -o build/analysis
check pychess          timeout 400 bash tests/pychess/run.sh -e build/quorvane -o build/pychess 6
check pychess-spy      timeout 400 bash tests/pychess/run.sh -s -e build/quorvane -o build/pychess-spy 6
check person           timeout 400 bash tests/person/run.sh -e build/quorvane -o build/person
check person-ponder    timeout 400 bash tests/person/run.sh -p -e build/quorvane -o build/person-ponder

collect
passed=0
failed=0
for i in "${!names[@]}"; do
    if [ "${status[$i]}" -eq 0 ]; then
        passed=$((passed + 1))
        echo "== ${names[$i]}: passed"
        tail -n 3 "$logs/${names[$i]}.log" | sed 's/^/   /'
    else
        failed=$((failed + 1))
        echo "== ${names[$i]}: FAILED"
        cat "$logs/${names[$i]}.log"
    fi
done
echo "checks: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
