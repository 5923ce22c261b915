// Records shared by the search and the driver: statistics of the current
// thinking step, the principal-variation, killer and history tables, and
// the millisecond clock.
#include <cstring>

#include "../platform/platform.h"
#include "search.h"

SEARCH_COPY_BEGIN
// Each from the start of a cache line, wherever the copy puts them.
alignas(64) THREAD_STATE SearchStats stats;
alignas(64) THREAD_STATE Move pvTable[MAX_PLY][MAX_PLY];
alignas(64) THREAD_STATE int pvLength[MAX_PLY];
alignas(64) THREAD_STATE Move killers[128];
alignas(64) THREAD_STATE int historyCounts[4096];

SEARCH_COPY_END

#if !QUORVANE_PRIMARY
uint64_t currentTimeMs() { return monotonicMs(); }
#endif

SEARCH_COPY_BEGIN

void resetSearchStats() { memset(&stats, 0, sizeof stats); }

void clearSearchState() {
    clearTables();
    memset(killers, 0, sizeof killers);
    memset(historyCounts, 0, sizeof historyCounts);
    memset(pvTable, 0, sizeof pvTable);
    memset(pvLength, 0, sizeof pvLength);
}

void saveRecords(ThreadRecords &r, bool withBoard) {
    if (withBoard) memcpy(&r.board, &pos, sizeof pos);
    r.stats = stats;
    memcpy(r.pvTable, pvTable, sizeof pvTable);
    memcpy(r.pvLength, pvLength, sizeof pvLength);
    memcpy(r.killers, killers, sizeof killers);
    memcpy(r.historyCounts, historyCounts, sizeof historyCounts);
}

void loadRecords(const ThreadRecords &r) {
    memcpy(&pos, &r.board, sizeof pos);
    stats = r.stats;
    memcpy(pvTable, r.pvTable, sizeof pvTable);
    memcpy(pvLength, r.pvLength, sizeof pvLength);
    memcpy(killers, r.killers, sizeof killers);
    memcpy(historyCounts, r.historyCounts, sizeof historyCounts);
}
SEARCH_COPY_END

#if !QUORVANE_PRIMARY
int32_t iterateDeepeningAsMain(const IterationJob &job) {
#if QUORVANE_MAIN_COPY
    static ThreadRecords *records = new ThreadRecords;
    saveRecords(*records, true);
    primary::loadRecords(*records);
    const int32_t elapsed = primary::iterateDeepening(job);
    primary::saveRecords(*records, false);
    loadRecords(*records);
    return elapsed;
#else
    return iterateDeepening(job);
#endif
}
#endif
