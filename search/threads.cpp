// Iterative deepening and the threads that run it. The main search thread
// deepens under the clock and reports each iteration; helper threads search
// the same root at staggered depths, so that they fill the shared table
// with entries the main thread meets ahead of it, and stop with it.
#include <cstring>
#if QUORVANE_THREADS
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>
#endif

#include "../movegen/movegen.h"
#include "search.h"

SearchControl searchControl;

extern THREAD_STATE bool helperThread;
void publishHelperNodes();

int32_t iterateDeepening(const IterationJob &job) {
    const Colour side = pos.sideToMove;
    const Bitboard checkers = attackersOf(pos.kingSquare[side], side);
    resetInputChecks();
    int32_t elapsed = 0;
    for (stats.iteration = 1; stats.iteration <= job.depthLimit; stats.iteration++) {
        searchControl.iteration.store(stats.iteration, std::memory_order_relaxed);
        stats.scoreDropped = 0;
        stats.rootMovesStarted = 0;
        const int score = search(checkers, side, stats.iteration, 0, -32000, 32000, 1, 0);
        stats.iterationScores[stats.iteration] = score;
        elapsed = int32_t(currentTimeMs() - stats.startTime);
        if (stats.searchAborted && pvLength[0] == 0) {
            stats.iteration--;
            break;
        }
        if (job.analysing) {
            // Only whole iterations: a line that stopped this one may
            // already have changed the position the interface shows.
            if (stats.searchAborted) break;
            if (job.iterationDone) job.iterationDone(elapsed);
            // A forced mate, for either side, is the end of what there is to find.
            if (stats.iteration >= 32000 - score || stats.iteration >= 32000 + score) break;
            continue;
        }
        if (pvLength[0] > 0 && job.iterationDone) job.iterationDone(elapsed);
        if (!searchControl.pondering.load(std::memory_order_relaxed) &&
            (stats.iteration >= 32000 - score || uint64_t(uint32_t(elapsed)) > (uint64_t(stats.softLimit) >> 1)))
            break;
        if (stats.searchAborted) break;
    }
    searchControl.mainNodes.store(stats.nodes + stats.quiesceNodes, std::memory_order_relaxed);
    return elapsed;
}

void updateSearchLimits(int64_t softLimit, int64_t hardLimit) {
    searchControl.softLimit.store(softLimit, std::memory_order_relaxed);
    searchControl.hardLimit.store(hardLimit, std::memory_order_relaxed);
    searchControl.limitsChanged.store(true, std::memory_order_release);
}

#if QUORVANE_THREADS
namespace {

// What moves between the caller and the main search thread: everything the
// search reads and leaves behind in its thread's records.
struct ThreadRecords {
    Position board;
    SearchStats stats;
    Move pvTable[MAX_PLY][MAX_PLY];
    int pvLength[MAX_PLY];
    Move killers[128];
    int historyCounts[4096];
};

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

void clearOwnRecords() {
    memset(killers, 0, sizeof killers);
    memset(historyCounts, 0, sizeof historyCounts);
    memset(pvTable, 0, sizeof pvTable);
    memset(pvLength, 0, sizeof pvLength);
}

// Each search thread waits for the next search (a new generation), runs its
// part and reports back. Threads live from their first search to the next
// change of their number or the end of the program.
struct Pool {
    std::mutex lock;
    std::condition_variable wake, done;
    std::vector<std::thread> threads;
    std::vector<std::atomic<uint64_t> *> nodes; // per helper, published at its checks
    uint64_t generation = 0;
    int running = 0;      // threads still in the current search
    bool quitting = false;
    bool searching = false;
    bool finishedFlag = false;
    int count = 1;
    ThreadRecords *records = nullptr;
    IterationJob job{};
    void (*finished)() = nullptr;
    int32_t elapsed = 0;
};

Pool &pool() {
    // Never destroyed: threads may still wait on it while the program exits.
    static Pool *p = new Pool;
    return *p;
}

THREAD_STATE std::atomic<uint64_t> *ownNodes;

void helperSearch(int index, const ThreadRecords &root, int depthLimit) {
    memcpy(&pos, &root.board, sizeof pos);
    memset(&stats, 0, sizeof stats);
    clearOwnRecords();
    const Colour side = pos.sideToMove;
    const Bitboard checkers = attackersOf(pos.kingSquare[side], side);
    // Half the helpers start one iteration deeper than the others, so that at
    // any time some of them search ahead of the main thread.
    for (int d = 1 + (index & 1); d <= depthLimit && !stats.searchAborted; d++) {
        stats.iteration = d;
        stats.scoreDropped = 0;
        const int score = search(checkers, side, d, 0, -32000, 32000, 1, 0);
        stats.iterationScores[d] = score;
    }
    publishHelperNodes();
}

// seen: the generation when the thread was made; it waits for the next.
void threadMain(int index, uint64_t seen) {
    Pool &p = pool();
    helperThread = index > 0;
    std::atomic<uint64_t> nodeCount{0};
    ownNodes = &nodeCount;
    {
        std::lock_guard<std::mutex> g(p.lock);
        if (index > 0) p.nodes[size_t(index - 1)] = &nodeCount;
    }
    for (;;) {
        std::unique_lock<std::mutex> g(p.lock);
        p.wake.wait(g, [&] { return p.quitting || p.generation != seen; });
        if (p.quitting) {
            if (index > 0) p.nodes[size_t(index - 1)] = nullptr;
            return;
        }
        seen = p.generation;
        const IterationJob job = p.job;
        ThreadRecords *records = p.records;
        g.unlock();
        if (index == 0) {
            loadRecords(*records);
            const int32_t elapsed = iterateDeepening(job);
            // The helpers stop with the main thread.
            searchControl.stop.store(true, std::memory_order_relaxed);
            saveRecords(*records, false);
            g.lock();
            p.elapsed = elapsed;
        } else {
            nodeCount.store(0, std::memory_order_relaxed);
            helperSearch(index, *records, job.depthLimit < MAX_ITERATION ? MAX_ITERATION : job.depthLimit);
            g.lock();
        }
        if (--p.running == 0) {
            p.finishedFlag = true;
            void (*finished)() = p.finished;
            p.done.notify_all();
            g.unlock();
            if (finished) finished();
        }
    }
}

void stopThreads() {
    Pool &p = pool();
    {
        std::lock_guard<std::mutex> g(p.lock);
        p.quitting = true;
    }
    p.wake.notify_all();
    for (std::thread &t : p.threads) t.join();
    p.threads.clear();
    p.quitting = false;
}

void startThreads() {
    Pool &p = pool();
    p.nodes.assign(size_t(p.count - 1), nullptr);
    for (int i = 0; i < p.count; i++) p.threads.emplace_back(threadMain, i, p.generation);
}

} // namespace

void publishHelperNodes() {
    if (ownNodes) ownNodes->store(stats.nodes + stats.quiesceNodes, std::memory_order_relaxed);
}

void setSearchThreads(int count) {
    if (count < 1) count = 1;
    if (count > MAX_SEARCH_THREADS) count = MAX_SEARCH_THREADS;
    Pool &p = pool();
    if (count == p.count && !p.threads.empty()) return;
    stopThreads();
    p.count = count;
}

int searchThreads() { return pool().count; }

void startSearch(const IterationJob &job, void (*finished)()) {
    Pool &p = pool();
    if (p.threads.empty()) startThreads();
    static ThreadRecords *records = new ThreadRecords;
    saveRecords(*records, true);
    searchControl.stop.store(false, std::memory_order_relaxed);
    searchControl.limitsChanged.store(false, std::memory_order_relaxed);
    searchControl.mainNodes.store(0, std::memory_order_relaxed);
    searchControl.rootMovesStarted.store(0, std::memory_order_relaxed);
    searchControl.rootMove.store(0, std::memory_order_relaxed);
    searchControl.iteration.store(0, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> g(p.lock);
        p.records = records;
        p.job = job;
        p.finished = finished;
        p.running = p.count;
        p.finishedFlag = false;
        p.searching = true;
        p.generation++;
    }
    p.wake.notify_all();
}

bool searchFinished() {
    Pool &p = pool();
    std::lock_guard<std::mutex> g(p.lock);
    return p.finishedFlag;
}

int32_t waitForSearch() {
    Pool &p = pool();
    std::unique_lock<std::mutex> g(p.lock);
    if (!p.searching) return 0;
    p.done.wait(g, [&] { return p.finishedFlag; });
    p.searching = false;
    // Every thread has unwound: a search run next, in any thread, starts unstopped.
    searchControl.stop.store(false, std::memory_order_relaxed);
    const ThreadRecords &r = *p.records;
    stats = r.stats;
    memcpy(pvTable, r.pvTable, sizeof pvTable);
    memcpy(pvLength, r.pvLength, sizeof pvLength);
    memcpy(killers, r.killers, sizeof killers);
    memcpy(historyCounts, r.historyCounts, sizeof historyCounts);
    return p.elapsed;
}

void stopSearch() { searchControl.stop.store(true, std::memory_order_relaxed); }

uint64_t helperNodes() {
    Pool &p = pool();
    std::lock_guard<std::mutex> g(p.lock);
    uint64_t total = 0;
    for (std::atomic<uint64_t> *n : p.nodes)
        if (n) total += n->load(std::memory_order_relaxed);
    return total;
}
#else
// The search in the caller's thread, on the caller's own records: nothing
// moves between threads, and nothing can stop it but its own limits.
namespace {
int32_t inlineElapsed = 0;
}

void publishHelperNodes() {}

void setSearchThreads(int) {}

int searchThreads() { return 1; }

void startSearch(const IterationJob &job, void (*finished)()) {
    searchControl.stop.store(false, std::memory_order_relaxed);
    searchControl.limitsChanged.store(false, std::memory_order_relaxed);
    searchControl.mainNodes.store(0, std::memory_order_relaxed);
    searchControl.rootMovesStarted.store(0, std::memory_order_relaxed);
    searchControl.rootMove.store(0, std::memory_order_relaxed);
    searchControl.iteration.store(0, std::memory_order_relaxed);
    inlineElapsed = iterateDeepening(job);
    if (finished) finished();
}

bool searchFinished() { return true; }

int32_t waitForSearch() {
    searchControl.stop.store(false, std::memory_order_relaxed);
    return inlineElapsed;
}

void stopSearch() { searchControl.stop.store(true, std::memory_order_relaxed); }

uint64_t helperNodes() { return 0; }
#endif
