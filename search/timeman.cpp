// The time manager: what the interface says of the clock, in milliseconds,
// made into the search's soft and hard limits. Both protocols come here.
#include "search.h"

// Moves a sudden-death clock is planned for: games are long enough that
// the clock is rarely spent, and each move leaves the next a little less.
static constexpr int64_t MOVES_WITHOUT_CONTROL = 32;
// The hard limit is at most this many soft limits: room for a search whose
// score dropped, without one move eating the clock.
static constexpr int64_t HARD_STRETCH = 5;
// Far beyond any real clock or control, and small enough that no sum or
// product below overflows.
static constexpr int64_t TIME_CAP_MS = int64_t(1) << 40;
static constexpr int64_t MOVES_CAP = 10000;

static int64_t clamped(int64_t v, int64_t low, int64_t high) { return v < low ? low : v > high ? high : v; }
static int64_t atLeastOne(int64_t v) { return v < 1 ? 1 : v; }
static int64_t smaller(int64_t a, int64_t b) { return a < b ? a : b; }

int32_t movesToControl(int32_t movesPerControl, int32_t movesPlayed) {
    if (movesPerControl <= 0) return 0;
    // Played moves can count below the control's start (a "level" sent
    // mid-game, then moves taken back): the controls repeat backwards too.
    const int32_t intoControl = ((movesPlayed % movesPerControl) + movesPerControl) % movesPerControl;
    return movesPerControl - intoControl;
}

TimePlan planTime(const TimeControl &tc) {
    TimePlan plan = {INT64_MAX, INT64_MAX};
    const int64_t overhead = clamped(tc.moveOverheadMs, 0, TIME_CAP_MS);
    if (tc.hasClock) {
        const int64_t clock = clamped(tc.clockMs, -TIME_CAP_MS, TIME_CAP_MS);
        const int64_t increment = clamped(tc.incrementMs, 0, TIME_CAP_MS);
        const int32_t toGo = tc.movesToGo > 0 ? tc.movesToGo : movesToControl(tc.movesPerControl, tc.movesPlayed);
        const int64_t moves = toGo > 0 ? smaller(toGo, MOVES_CAP) : MOVES_WITHOUT_CONTROL;
        // Up to a control, one move more than are left: the move of the
        // control itself must not find its clock empty.
        const int64_t share = toGo > 0 ? moves + 1 : moves;
        // What this move can take before the interface's clock runs out.
        const int64_t usable = clock - overhead;
        // The time of the moves planned for: what this one can take, and
        // the increments still to come less the overhead of each of those
        // moves. Up to a control a move that spends no more leaves every
        // later one its overhead. In sudden death the moves are a guess and
        // the game may end long before them: an increment below the
        // overhead is a loss no plan can make good, and counts as none.
        int64_t later = increment - overhead;
        if (toGo <= 0 && later < 0) later = 0;
        const int64_t pool = usable + later * (moves - 1);
        int64_t soft = 0, hard = 0;
        if (pool > 0 && usable > 0) {
            soft = pool / share;
            // The increment comes after the move: the hard limit is out of
            // the clock as it stands, with a quarter kept back, so that no
            // single move spends a nearly empty clock to its last
            // milliseconds.
            hard = smaller(smaller(HARD_STRETCH * soft, usable * 3 / 4), pool);
            soft = smaller(soft, hard);
        }
        // An empty clock still gets the shortest search, which answers at once.
        plan = {atLeastOne(soft), atLeastOne(hard)};
    }
    if (tc.moveTimeMs > 0) {
        // The move must be out by the time given: the search stops there,
        // less the overhead, and begins iterations until then (one begins
        // only before half the soft limit).
        const int64_t hard = atLeastOne(clamped(tc.moveTimeMs, 0, TIME_CAP_MS) - overhead);
        plan.hardMs = smaller(plan.hardMs, hard);
        plan.softMs = smaller(plan.softMs, 2 * hard);
    }
    return plan;
}
