// Records shared by the search and the driver: statistics of the current
// thinking step, the principal-variation, killer and history tables, and
// the millisecond clock.
#include <cstring>

#ifdef _WIN32
#include <sys/timeb.h>
#else
#include <sys/time.h>
#endif

#include "search.h"

SearchStats stats;
Move pvTable[MAX_PLY][MAX_PLY];
int pvLength[MAX_PLY];
Move killers[128];
int historyCounts[4096];

uint64_t currentTimeMs() {
#ifdef _WIN32
    struct __timeb64 now;
    _ftime64(&now);
    return uint64_t(now.time) * 1000 + uint64_t(now.millitm);
#else
    struct timeval now;
    gettimeofday(&now, nullptr);
    return uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_usec) / 1000;
#endif
}

void resetSearchStats() { memset(&stats, 0, sizeof stats); }
