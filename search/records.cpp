// Records shared by the search and the driver: statistics of the current
// thinking step, the principal-variation, killer and history tables, and
// the millisecond clock.
#include <cstring>

#include "../platform/platform.h"
#include "search.h"

THREAD_STATE SearchStats stats;
THREAD_STATE Move pvTable[MAX_PLY][MAX_PLY];
THREAD_STATE int pvLength[MAX_PLY];
THREAD_STATE Move killers[128];
THREAD_STATE int historyCounts[4096];

uint64_t currentTimeMs() { return monotonicMs(); }

void resetSearchStats() { memset(&stats, 0, sizeof stats); }

void clearSearchState() {
    clearTables();
    memset(killers, 0, sizeof killers);
    memset(historyCounts, 0, sizeof historyCounts);
    memset(pvTable, 0, sizeof pvTable);
    memset(pvLength, 0, sizeof pvLength);
}
