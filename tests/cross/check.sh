#!/usr/bin/env bash
# A cross-built engine tested where it runs: the Windows builds under wine,
# the ARM build under qemu-user. Perft on the standard positions (the
# published counts, and every divide equal to the native build's), the
# evaluation and search signatures of the native build, and the protocol
# tests over pipes, pondering included, with the engine in the emulator.
# Usage: check.sh BUILD_DIR
#   BUILD_DIR: build-win64, build-win32 or build-arm64 (made by make win64,
#   win32, arm64); the native build in build/ is the reference, and its
#   transcript runner and the script tests of tests/driver drive the
#   emulated engine.
set -u
cd "$(dirname "$0")/../.."
root=$(pwd)
dir=$root/${1:?usage: check.sh BUILD_DIR}
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

engine=$dir/quorvane-emulated
if [ -x "$dir/quorvane.exe" ]; then
    # wine keeps its prefix in the build folder, made on the first run. A
    # pipe made outside wine cannot be asked how many bytes wait, so the
    # engine runs behind the relay, which gives it pipes made under wine.
    export WINEPREFIX=$dir/wine WINEDEBUG=-all
    [ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1 || fail "wineboot could not make $WINEPREFIX"
    run() {
        local tool=$1
        shift
        wine "$dir/$tool.exe" "$@" | tr -d '\r'
    }
    windows_path=Z:$(tr / '\\' <<<"$dir/quorvane.exe")
    # Now and then wine reports on standard error that a process lost its
    # connection to wine's server as it ended ("wine client error:..."):
    # wine's line, not the engine's, and dropped.
    printf '#!/bin/bash\nexport WINEPREFIX=%q WINEDEBUG=-all\n%s\nexec wine %q %q "$@"\n' "$WINEPREFIX" \
        "exec 2> >(exec grep --line-buffered -v '^wine client error:' >&2)" \
        "$dir/quorvane-relay.exe" "$windows_path" >"$engine"
    # Not the start-up test: its terminal case needs the engine on a console,
    # and wine draws a console on a terminal with escape sequences of its own.
    scripts=(book thinking uci)
else
    run() {
        local tool=$1
        shift
        qemu-aarch64 "$dir/$tool" "$@"
    }
    printf '#!/bin/sh\nexec qemu-aarch64 %q "$@"\n' "$dir/quorvane" >"$engine"
    scripts=(startup book thinking uci)
fi
chmod +x "$engine"

. tests/tools/agreement.sh
agrees_with_native emulated

# Each protocol test into a log of its own in the build folder.
protocol() {
    local name=$1
    shift
    "$@" >"$dir/$name.log" 2>&1 || fail "$name through the emulator: $(grep -v '^ok' "$dir/$name.log" | head -n 40)"
    tail -n 1 "$dir/$name.log"
}
protocol transcripts build/quorvane-transcript "$engine" tests/driver/transcripts/*.txt
for script in "${scripts[@]}"; do
    protocol "$script" bash "tests/driver/${script}_test.sh" "$engine" build/quorvane-perft tests/data
done
# These builds have no endgame tables: --help and both protocols must say so.
protocol tablebase bash tests/search/tablebase_test.sh "$engine" build/quorvane-perft tests/data

if [ "$failures" -ne 0 ]; then
    echo "cross: $failures failure(s) in $(basename "$dir")"
    exit 1
fi
echo "cross: $(basename "$dir") agrees with the native build"
