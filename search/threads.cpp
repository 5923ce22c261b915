// Iterative deepening and the threads that run it. The main search thread
// deepens under the clock and reports each iteration; helper threads search
// the same root at staggered depths, so that they fill the shared table
// with entries the main thread meets ahead of it, and stop with it.
#include <algorithm>
#include <cstring>
#include <iterator>
#if QUORVANE_THREADS
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>
#endif

#include "../movegen/movegen.h"
#include "search.h"
#include "tablebase.h"

#if !QUORVANE_PRIMARY
SearchControl searchControl;

// A search about to start: not stopped, no new limits, no progress yet.
static void resetSearchControl() {
    SearchControl &c = searchControl;
    c.stop.store(false, std::memory_order_relaxed);
    c.limitsChanged.store(false, std::memory_order_relaxed);
    c.mainNodes.store(0, std::memory_order_relaxed);
    c.rootMovesStarted.store(0, std::memory_order_relaxed);
    c.rootMove.store(0, std::memory_order_relaxed);
    c.iteration.store(0, std::memory_order_relaxed);
    c.lastReport.store(false, std::memory_order_relaxed);
    c.selDepth.store(0, std::memory_order_relaxed);
}

RootLine rootLines[MAX_ROOT_LINES];
int rootLineCount;

// No table helper counts yet: no table is probed.
uint64_t tableHits() { return tablebaseHits.load(std::memory_order_relaxed); }

// The iteration reports are the driver's, which reads its own copy's
// records: the main search thread's copy hands them over first.
void takeMainRecords(const ThreadRecords &r) { loadRecords(r); }
#endif

SEARCH_COPY_BEGIN
void takeNewLimits();

// Every list is made before it is read: a count no list leaves marks the
// plies not reached.
static constexpr int NOT_LISTED = -1;

void forgetDepthReached() {
    for (int p = 1; p < MAX_PLY; p++) moveCount[p] = NOT_LISTED;
}

int depthReached() {
    int p = MAX_PLY - 1;
    while (p > 0 && moveCount[p] == NOT_LISTED) p--;
    return p + (moveCount[p] > 0);
}

int searchableRootMoves(const RootExclusions &excluded, Move *moves) {
    const Colour side = pos.sideToMove;
    listMoves(attackersOf(pos.kingSquare[side], side), side, 0);
    int n = 0;
    for (int i = 0; i < moveCount[0]; i++) {
        const Move m = moveList[0][i];
        bool out = false;
        for (int j = 0; j < excluded.count && !out; j++) out = excluded.moves[j] == m;
        if (out) continue;
        if (moves) moves[n] = m;
        n++;
    }
    return n;
}

namespace {

void takeLine(RootLine &line, int score, bool partial) {
    line.score = score;
    line.depth = stats.iteration;
    line.selDepth = depthReached();
    line.partial = partial;
    line.length = pvLength[0];
    memcpy(line.pv, pvTable[0], sizeof(Move) * size_t(pvLength[0]));
}

// One iteration of a search of several lines: line i is the best among the
// root moves that lines 1 to i - 1 leave, each led by the move of its own
// line of the iteration before. The lines found are sorted, best first
// (stable: equal scores keep the order they were found in), and line 1
// becomes the principal variation. Returns the lines this iteration
// completed; 0 when it was cut short in its first line. previous holds
// the lines of the iteration before (count of them).
int searchLines(const IterationJob &job, Bitboard checkers, int lines, RootLine *found, const RootLine *previous,
                int count) {
    const Colour side = pos.sideToMove;
    const int lastScore = stats.iterationScores[stats.iteration - 1];
    int done = 0;
    for (int i = 0; i < lines; i++) {
        rootExclusions = job.excluded;
        stats.rootMovesStarted = 0; // counted per line
        for (int j = 0; j < i; j++) rootExclusions.moves[rootExclusions.count++] = found[j].pv[0];
        // The score to compare with for the line's drop is its own of the
        // iteration before.
        if (i > 0) {
            pvTable[0][0] = i < count ? previous[i].pv[0] : 0;
            if (i < count) stats.iterationScores[stats.iteration - 1] = previous[i].score;
        }
        const int score = search(checkers, side, stats.iteration, 0, -32000, 32000, 1, 0);
        stats.iterationScores[stats.iteration - 1] = lastScore;
        if (stats.searchAborted) {
            // Only the first line of an iteration cut short is shown, as
            // far as it got; the others keep nothing of theirs.
            if (i == 0 && pvLength[0] > 0) takeLine(found[done++], score, true);
            break;
        }
        if (pvLength[0] == 0) break;
        takeLine(found[done++], score, false);
    }
    if (done == 0) return 0;
    const bool cutShort = found[done - 1].partial;
    if (!cutShort) {
        for (int i = 1; i < done; i++) {
            const RootLine line = found[i];
            int j = i;
            for (; j > 0 && found[j - 1].score < line.score; j--) found[j] = found[j - 1];
            found[j] = line;
        }
    }
    memcpy(pvTable[0], found[0].pv, sizeof(Move) * size_t(found[0].length));
    pvLength[0] = found[0].length;
    stats.iterationScores[stats.iteration] = found[0].score;
    return cutShort ? 0 : done;
}

void reportIteration(const IterationJob &job, int32_t elapsed) {
#if QUORVANE_PRIMARY
    static ThreadRecords shown;
    saveRecords(shown, true);
    takeMainRecords(shown);
#endif
    job.iterationDone(elapsed);
}

} // namespace

int32_t iterateDeepening(const IterationJob &job) {
    const Colour side = pos.sideToMove;
    const Bitboard checkers = attackersOf(pos.kingSquare[side], side);
    rootExclusions = job.excluded;
    int lines = job.lines;
    if (lines > 1) {
        const int available = searchableRootMoves(job.excluded);
        if (lines > available) lines = available;
        if (lines > MAX_ROOT_LINES) lines = MAX_ROOT_LINES;
    }
    // A mate in mateMoves or fewer scores at least this.
    const int mateGoal = job.mateMoves > 0 ? 32000 - (2 * job.mateMoves - 1) : 32001;
    static RootLine found[MAX_ROOT_LINES];
    rootLineCount = 0;
    resetInputChecks();
    int32_t elapsed = 0;
    for (stats.iteration = 1; stats.iteration <= job.depthLimit; stats.iteration++) {
        searchControl.iteration.store(stats.iteration, std::memory_order_relaxed);
        stats.scoreDropped = 0;
        stats.rootMovesStarted = 0;
        forgetDepthReached();
        int score, lowest;
        if (lines > 1) {
            const int done = searchLines(job, checkers, lines, found, rootLines, rootLineCount);
            score = stats.iterationScores[stats.iteration];
            if (done > 0 || pvLength[0] > 0) {
                // An iteration cut short shows its first line alone.
                rootLineCount = done > 0 ? done : 1;
                memcpy(rootLines, found, sizeof(RootLine) * size_t(rootLineCount));
            }
            lowest = rootLines[rootLineCount > 0 ? rootLineCount - 1 : 0].score;
        } else {
            score = search(checkers, side, stats.iteration, 0, -32000, 32000, 1, 0);
            stats.iterationScores[stats.iteration] = score;
            lowest = score;
            if (pvLength[0] > 0) {
                takeLine(rootLines[0], score, stats.searchAborted != 0);
                rootLineCount = 1;
            }
        }
        elapsed = int32_t(currentTimeMs() - stats.startTime);
        if (stats.searchAborted && pvLength[0] == 0) {
            stats.iteration--;
            break;
        }
        // Whether this iteration is the last is settled before it is reported:
        // a line read after the report then meets a search that has ended.
        if (job.analysing) {
            // Only whole iterations: a line that stopped this one may
            // already have changed the position the interface shows.
            if (stats.searchAborted) break;
            // A forced mate, for either side, is the end of what there is
            // to find: in every line.
            const bool last = stats.iteration >= 32000 - lowest || stats.iteration >= 32000 + score ||
                              stats.iteration == job.depthLimit;
            if (last) searchControl.lastReport.store(true, std::memory_order_release);
            if (job.iterationDone) reportIteration(job, elapsed);
            if (last) break;
            continue;
        }
        // New limits from a ponder hit count from the iteration just ended.
        takeNewLimits();
        const bool last = stats.searchAborted || stats.iteration == job.depthLimit || score >= mateGoal ||
                          (!searchControl.pondering.load(std::memory_order_relaxed) &&
                           (stats.iteration >= 32000 - score ||
                            uint64_t(uint32_t(elapsed)) > (uint64_t(stats.softLimit) >> 1)));
        if (last) searchControl.lastReport.store(true, std::memory_order_release);
        if (pvLength[0] > 0 && job.iterationDone) reportIteration(job, elapsed);
        if (last) break;
    }
    rootExclusions.count = 0;
    searchControl.mainNodes.store(stats.nodes + stats.quiesceNodes, std::memory_order_relaxed);
    return elapsed;
}

#if QUORVANE_PRIMARY
// The main thread's copy is no helper.
void publishHelperNodes() {}
#endif
SEARCH_COPY_END

#if !QUORVANE_PRIMARY
void updateSearchLimits(int64_t softLimit, int64_t hardLimit) {
    searchControl.softLimit.store(softLimit, std::memory_order_relaxed);
    searchControl.hardLimit.store(hardLimit, std::memory_order_relaxed);
    searchControl.limitsChanged.store(true, std::memory_order_release);
}

#if QUORVANE_THREADS
extern THREAD_STATE bool helperThread;
void publishHelperNodes();

namespace {

// Element by element: the undefined-behaviour sanitizer takes the address
// of a helper thread's own array, given to memset, for a null pointer.
void clearOwnRecords() {
    std::fill(std::begin(killers), std::end(killers), Move(0));
    std::fill(std::begin(historyCounts), std::end(historyCounts), 0);
    std::fill(&pvTable[0][0], &pvTable[0][0] + MAX_PLY * MAX_PLY, Move(0));
    std::fill(std::begin(pvLength), std::end(pvLength), 0);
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

void helperSearch(int index, const ThreadRecords &root, int depthLimit, const IterationJob &job) {
    memcpy(&pos, &root.board, sizeof pos);
    memset(&stats, 0, sizeof stats);
    clearOwnRecords();
    // The root moves of every line: those not excluded.
    rootExclusions = job.excluded;
    const Colour side = pos.sideToMove;
    const Bitboard checkers = attackersOf(pos.kingSquare[side], side);
    // Half the helpers start one iteration deeper than the others, so that at
    // any time some of them search ahead of the main thread.
    int lines = job.lines;
    if (lines > 1) {
        const int available = searchableRootMoves(job.excluded);
        lines = lines < available ? lines : available;
    }
    // With several lines the helpers search them all, as the main thread
    // does, so that the table holds what each line needs.
    std::vector<RootLine> found, previous;
    int previousCount = 0;
    if (lines > 1) found.resize(size_t(lines)), previous.resize(size_t(lines));
    for (int d = 1 + (index & 1); d <= depthLimit && !stats.searchAborted; d++) {
        stats.iteration = d;
        stats.scoreDropped = 0;
        if (lines > 1) {
            const int done = searchLines(job, checkers, lines, found.data(), previous.data(), previousCount);
            if (done > 0) {
                std::copy(found.begin(), found.begin() + done, previous.begin());
                previousCount = done;
            }
            continue;
        }
        const int score = search(checkers, side, d, 0, -32000, 32000, 1, 0);
        stats.iterationScores[d] = score;
    }
    rootExclusions.count = 0;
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
            // The caller's records go to the main thread's own copy of the
            // search, whose state is plain globals, and come back from it.
            primary::loadRecords(*records);
            const int32_t elapsed = primary::iterateDeepening(job);
            // The helpers stop with the main thread.
            searchControl.stop.store(true, std::memory_order_relaxed);
            primary::saveRecords(*records, false);
            g.lock();
            p.elapsed = elapsed;
        } else {
            nodeCount.store(0, std::memory_order_relaxed);
            helperSearch(index, *records, job.depthLimit < MAX_ITERATION ? MAX_ITERATION : job.depthLimit, job);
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
    resetSearchControl();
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
    resetSearchControl();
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
#endif
