#!/usr/bin/env bash
# The thread tests under ThreadSanitizer: the unit tests of the search
# threads, the shared table, the input buffer and the thinking step, then
# the pipe tests of threads and of the protocols with the sanitized engine.
# Any report fails the check.
set -u
cd "$(dirname "$0")/.."
dir=build-tsan
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1"
failures=0
"$dir/quorvane_tests" --gtest_filter='SearchThreads*:*Table*:InputBuffer*:PonderInput*:SearchInput*:ThinkOutput*:UciClock*:Search.*Stop*:Search.PonderHit*' ||
    { echo "FAIL: unit tests under ThreadSanitizer"; failures=$((failures + 1)); }
bash tests/driver/threads_test.sh "$dir/quorvane" build/quorvane-perft tests/data ||
    { echo "FAIL: threads_test under ThreadSanitizer"; failures=$((failures + 1)); }
bash tests/driver/thinking_test.sh "$dir/quorvane" build/quorvane-perft tests/data ||
    { echo "FAIL: thinking_test under ThreadSanitizer"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] && echo "tsan: no report"
[ "$failures" -eq 0 ]
