// A clock as an interface gives it: time left, increment, moves to go and the
// Move Overhead, in milliseconds; nothing else set.
#pragma once

#include <cstdint>

#include "search/search.h"

inline TimeControl clockOf(int64_t clock, int64_t increment = 0, int32_t movesToGo = 0,
                           int64_t overhead = MOVE_OVERHEAD_DEFAULT_MS) {
    TimeControl tc = {};
    tc.hasClock = true;
    tc.clockMs = clock;
    tc.incrementMs = increment;
    tc.movesToGo = movesToGo;
    tc.moveOverheadMs = overhead;
    return tc;
}
