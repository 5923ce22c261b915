// Records shared by the search and the driver: statistics of the current
// thinking step, the principal-variation, killer and history tables, and
// the millisecond clock.
#include <cstring>

#include "../platform/platform.h"
#include "search.h"

SearchStats stats;
Move pvTable[MAX_PLY][MAX_PLY];
int pvLength[MAX_PLY];
Move killers[128];
int historyCounts[4096];

uint64_t currentTimeMs() { return monotonicMs(); }

void resetSearchStats() { memset(&stats, 0, sizeof stats); }

void clearSearchState() {
    clearTables();
    memset(killers, 0, sizeof killers);
    memset(historyCounts, 0, sizeof historyCounts);
    memset(pvTable, 0, sizeof pvTable);
    memset(pvLength, 0, sizeof pvLength);
}
