// Principal-variation alpha-beta search: fail-hard, with a check extension,
// a late-move reduction, a null move whose reduction grows with the margin
// above beta, internal deepening, draws inside the tree, and moves ordered
// by hash move, victim value, killer and history counts.
#include "../eval/eval.h"
#include "../movegen/movegen.h"
#include "search.h"
#include "tablebase.h"

#if !QUORVANE_PRIMARY
const int NULL_MOVE_STEPS[7] = {13, 43, 149, 519, 1809, 6311, 22027};
#endif

SEARCH_COPY_BEGIN


static constexpr int MATE_SCORE = 32000;
// Below every score a move can get, so the first searched move always counts.
static constexpr int BELOW_ALL_SCORES = -32001;
static constexpr int PLY_INDEX_MASK = MAX_GAME_PLY - 1;
// A null move passes one half-move: ply index and fifty-move count both advance.
static constexpr int NULL_MOVE_CLOCK = 0x401;

static inline int materialFor(Colour side) {
    return side == WHITE ? pos.materialBalance : -pos.materialBalance;
}

// The clock is read every 4096 nodes: 65536 nodes take tens of
// milliseconds, which at the end of a fast time control is more than the
// whole budget of a move. Reading it costs a few nanoseconds per thousand
// nodes. The stop of the running search is seen at the same checks.
static constexpr uint64_t INPUT_CHECK_MASK = 0xFFFF;
static constexpr uint64_t CLOCK_CHECK_MASK = 0xFFF;

// A helper thread of a search: it stops when told, never by the clock.
THREAD_STATE bool helperThread;
// The main thread's looks at the input so far (one every 65536 nodes): the
// point at which the tests' stop falls.
static THREAD_STATE uint32_t inputChecks;

void takeNewLimits() {
    SearchControl &c = searchControl;
    if (c.limitsChanged.load(std::memory_order_acquire)) {
        c.limitsChanged.store(false, std::memory_order_relaxed);
        stats.softLimit = c.softLimit.load(std::memory_order_relaxed);
        stats.hardLimit = c.hardLimit.load(std::memory_order_relaxed);
    }
}

static void checkClock() {
    SearchControl &c = searchControl;
    takeNewLimits();
    c.mainNodes.store(stats.nodes + stats.quiesceNodes, std::memory_order_relaxed);
    c.selDepth.store(depthReached(), std::memory_order_relaxed);
    if (c.pondering.load(std::memory_order_relaxed)) return; // no clock while pondering
    uint64_t elapsed = currentTimeMs() - stats.startTime;
    if (elapsed > uint64_t(stats.hardLimit) || (!stats.scoreDropped && elapsed > uint64_t(stats.softLimit)))
        stats.searchAborted = 1;
    // A node budget is checked as often as the clock, so it may be overrun
    // by up to 4096 nodes of the search and their quiescence.
    if (stats.nodeLimit && stats.nodes + stats.quiesceNodes >= stats.nodeLimit) stats.searchAborted = 1;
}

void publishHelperNodes();

static void periodicCheck() {
    // Once the search unwinds there is nothing more to decide.
    if (stats.searchAborted) return;
    if (searchControl.stop.load(std::memory_order_relaxed)) {
        stats.searchAborted = 1;
        return;
    }
    if (helperThread) {
        publishHelperNodes();
        return;
    }
    checkClock();
    if ((stats.nodes & INPUT_CHECK_MASK) == 0 && ++inputChecks == searchControl.stopAtInputCheck)
        stats.searchAborted = 1;
}

void resetInputChecks() { inputChecks = 0; }
uint32_t inputChecksSoFar() { return inputChecks; }

// Zugzwang guard: the king and at least two pieces that are neither pawns
// nor pinned (a pinned pawn is not taken off twice). Each enemy slider pins
// at most one piece, so the pins need finding only when they could decide.
static inline bool enoughPiecesForNullMove(Colour side) {
    const Bitboard *k = pos.kindSets;
    const Bitboard pieces = pos.colourSets[side] & ~k[PAWN];
    const int count = bitCount(pieces);
    if (count <= 2) return false;
    const Bitboard sliders = pos.colourSets[side ^ 1] & (k[BISHOP] | k[ROOK] | k[QUEEN]);
    if (count - bitCount(sliders) > 2) return true;
    return bitCount(pieces & ~pinnedAgainst(pos.kingSquare[side], side ^ 1)) > 2;
}

THREAD_STATE RootExclusions rootExclusions;

static bool excludedAtRoot(Move m) {
    for (int i = 0; i < rootExclusions.count; i++)
        if (rootExclusions.moves[i] == m) return true;
    return false;
}

static inline int nullMoveSteps(int margin) {
    if (margin < 4) return 0;
    int steps = 1;
    for (int s : NULL_MOVE_STEPS) steps += s <= margin;
    return steps;
}

// Move order. A selection pass per move keeps, for each entry in turn, the
// highest of three keys: its victim's value when it captures, KILLER_KEY
// when it is the killer of its ply, its history count; strictly higher keys
// replace, so the pass picks the first entry whose own highest key is the
// largest. Those keys are kept per entry and worked out again only when a
// history count has changed since (a cut-off below this node), which
// leaves the choice of every pass exactly as a full pass would make it.
static THREAD_STATE uint32_t historyChanges;

static inline int orderKey(Move m, Move killer) {
    int key = historyCounts[m & 0xFFF];
    const int captured = moveCaptured(m);
    if (captured && CAPTURE_ORDER[captured] > key) key = CAPTURE_ORDER[captured];
    if (m == killer && KILLER_KEY > key) key = KILLER_KEY;
    return key;
}

// Picks the move for position k; the entry at k moves into its place.
static inline Move selectMove(Move *row, int *keys, int k, int count) {
    int bestKey = keys[k], chosen = k;
    for (int j = k + 1; j < count; j++)
        if (keys[j] > bestKey) {
            bestKey = keys[j];
            chosen = j;
        }
    const Move move = row[chosen];
    row[chosen] = row[k];
    keys[chosen] = keys[k];
    return move;
}

// The same pass with every key from k on worked out again as it goes.
static inline Move selectMoveWithNewKeys(Move *row, int *keys, int k, int count, Move killer) {
    int bestKey = keys[k] = orderKey(row[k], killer), chosen = k;
    for (int j = k + 1; j < count; j++) {
        const int key = keys[j] = orderKey(row[j], killer);
        if (key > bestKey) {
            bestKey = key;
            chosen = j;
        }
    }
    const Move move = row[chosen];
    row[chosen] = row[k];
    keys[chosen] = keys[k];
    return move;
}

// A node whose first listed move did not cut will most likely search all
// the others: their children's table entries are asked for at once, each
// child's probe then finds its entry on the way or in the cache. The depth
// is the one the move will most likely be searched at (a quiet move late in
// the list reduced, no check); a wrong guess costs one wasted load.
static void prefetchChildren(const Move *moves, int n, Colour side, int depth, int pvNode) {
    const Colour other = side ^ 1;
    const Bitboard enemyPawns = pos.kindSets[PAWN] & pos.colourSets[other];
    for (int i = 0; i < n; i++) {
        const Move m = moves[i];
        const bool reduced = depth >= 3 && !pvNode && !moveCaptured(m) && !movePromotion(m) &&
                             !(movePiece(m) == PAWN && !(passedMask[side][moveTo(m)] & enemyPawns));
        const int childDepth = depth - 1 - reduced;
        if (childDepth <= 0) continue;
        int flags;
        const HashKey board = boardKeyAfter(side, m, flags);
        prefetchEntriesOf(depthKeyOf(board, flags, other, childDepth), positionKeyOf(board, flags, other));
    }
}

int search(Bitboard checkers, Colour side, int depth, int ply, int alpha, int beta, int pvNode,
           int nullAllowed) {
    assert(ply >= 0 && ply < MAX_PLY);
    assert(depth >= 0);
    pvLength[ply] = ply;
    if (ply == MAX_PLY - 1) return materialFor(side) + countedEvaluate(side);
    if ((++stats.nodes & CLOCK_CHECK_MASK) == 0) periodicCheck();
    if (stats.searchAborted) return 0;
    const HashKey key = positionKey(side);
    // Inside the tree a single earlier occurrence is a draw.
    if (ply > 0 && drawCheck(key, 1)) return 0;
    // The depth-0 node is a quiescence node of its own (ply < 63 here).
    if (depth == 0) return quiesce(checkers, side, ply, alpha, beta);
    // ---- Endgame tables: a capture or pawn move has just reset the fifty-move count ----
    if (tablebaseFits(ply)) {
        int tableScore;
        if (probeTablebase(side, depth, ply, tableScore))
            return tableScore <= alpha ? alpha : tableScore >= beta ? beta : tableScore;
    }
    // ---- end of endgame tables ----

    pos.keyHistory[pos.plyClock & PLY_INDEX_MASK] = key;
    const HashKey dkey = depthKey(side, depth);
    int estimate, stored;
    bool upper;
    if (probeBound(dkey, stored, upper)) {
        estimate = stored;
        if (!upper) {
            if (stored >= beta) return beta;
        } else {
            if (stored <= alpha) return alpha;
            nullAllowed = 0;
        }
    } else {
        estimate = materialFor(side);
    }

    const Colour other = side ^ 1;
    if (!pvNode && !checkers && nullAllowed && depth > 1) {
        if (enoughPiecesForNullMove(side)) {
            const int r = (depth + nullMoveSteps(estimate - beta) + 10) / 4;
            const int nullDepth = depth - (r < depth ? r : depth);
            const int flags = pos.stateFlags;
            pos.stateFlags &= CASTLE_ALL;
            pos.plyClock += NULL_MOVE_CLOCK;
            if (nullDepth > 0) prefetchEntries(other, nullDepth);
            const int score = -search(0, other, nullDepth, ply + 1, -beta, -alpha, 0, 0);
            pos.plyClock -= NULL_MOVE_CLOCK;
            pos.stateFlags = flags;
            if (!stats.searchAborted && score >= beta) {
                storeBound(dkey, score, false);
                return beta;
            }
        }
    }

    Move first, skip, rootLead = 0;
    bool generated = false;
    int count = 0;
    if (ply > 0) {
        first = probeBestMove(key);
        if (depth >= 4 && first == 0) {
            search(checkers, side, depth - 3, ply, alpha, beta, pvNode, 0);
            first = probeBestMove(key);
        }
        if (first && !hashTables.wholeMoveKeys) {
            // The move may be another position's: it is played only when it
            // is in this one's list, which is then the node's own.
            listMoves(checkers, side, ply);
            generated = true;
            count = moveCount[ply];
            if (count == 0) return checkers ? ply - MATE_SCORE : 0;
            bool listed = false;
            for (int i = 0; i < count && !listed; i++) listed = moveList[ply][i] == first;
            if (!listed) first = 0;
        }
        skip = first;
    } else {
        // The previous iteration's best move leads, and is met again in its turn.
        first = legalPvMove(side, 0);
        skip = 0;
        rootLead = first;
    }

    int best = pvNode ? alpha : BELOW_ALL_SCORES;
    const int alpha0 = alpha;
    bool isFirst = true;
    int k = -1;
    Move *row = moveList[ply];
    int keys[MAX_MOVES];
    uint32_t keysAt = 0;
    for (;;) {
        Move move;
        if (first) {
            move = first;
            first = 0;
        } else {
            if (!generated) {
                listMoves(checkers, side, ply);
                generated = true;
                count = moveCount[ply];
                if (count == 0) return checkers ? ply - MATE_SCORE : 0;
            }
            if (++k >= count) break;
            if (k == 1 && depth >= 2) prefetchChildren(row + 1, count - 1, side, depth, pvNode);
            if (k == 0 || keysAt != historyChanges) {
                move = selectMoveWithNewKeys(row, keys, k, count, killers[ply]);
                keysAt = historyChanges;
            } else {
                move = selectMove(row, keys, k, count);
            }
            if (move == skip) continue;
        }
        if (ply == 0) {
            if (rootExclusions.count && excludedAtRoot(move)) continue;
            // The lead is met again in its turn: it counts once.
            if (!generated || move != rootLead) stats.rootMovesStarted++;
            stats.rootMove = move;
            if (!helperThread) {
                searchControl.rootMovesStarted.store(stats.rootMovesStarted, std::memory_order_relaxed);
                searchControl.rootMove.store(move, std::memory_order_relaxed);
            }
        }

        SavedBoard saved;
        makeMoveSaving(side, move, saved);
        const Bitboard givesCheck = checkersAfterMove(side, move);
        int ext;
        if (givesCheck) {
            ext = 1;
        } else if (depth < 3 || k < 4 || pvNode || moveCaptured(move) || movePromotion(move) ||
                   (movePiece(move) == PAWN &&
                    !(passedMask[side][moveTo(move)] & pos.kindSets[PAWN] & pos.colourSets[other]))) {
            ext = 0;
        } else {
            ext = -1;
        }
        const int newDepth = depth + ext - 1;
        // A depth-0 child is a quiescence node, which reads no table.
        if (newDepth > 0) prefetchEntries(other, newDepth);

        int score;
        if (isFirst && pvNode) {
            score = -search(givesCheck, other, newDepth, ply + 1, -beta, -alpha, 1, 1);
            if (ply == 0)
                stats.scoreDropped =
                    stats.iteration > 1 && score < stats.iterationScores[stats.iteration - 1] - 40;
        } else {
            score = -search(givesCheck, other, newDepth, ply + 1, -alpha - 1, -alpha, 0, 1);
            if (score > alpha) {
                if (ext == -1) score = -search(givesCheck, other, depth - 1, ply + 1, -alpha - 1, -alpha, 0, 1);
                if (score > alpha && score < beta && pvNode)
                    score = -search(givesCheck, other, newDepth, ply + 1, -beta, -alpha, 1, 1);
            }
        }
        restoreBoard(saved);

        if (!stats.searchAborted && score > best) {
            if (score > alpha) {
                storeBestMove(key, move);
                alpha = score;
            }
            if (score >= beta) {
                if (!moveCaptured(move)) {
                    killers[ply] = move;
                    historyCounts[move & 0xFFF]++;
                    historyChanges++;
                }
                storeBound(dkey, score, false);
                return beta;
            }
            if (pvNode && score >= alpha) {
                Move *line = pvTable[ply];
                const Move *below = pvTable[ply + 1];
                line[ply] = move;
                for (int j = ply + 1; j < pvLength[ply + 1]; j++) line[j] = below[j];
                pvLength[ply] = pvLength[ply + 1];
                if (ply == 0 && stats.iteration > 1 &&
                    score > stats.iterationScores[stats.iteration - 1] - 20)
                    stats.scoreDropped = 0;
                if (score == MATE_SCORE - 1 - ply) return score;
            }
            best = score;
        }
        isFirst = false;
    }

    if (!stats.searchAborted) {
        if (!pvNode)
            storeBound(dkey, best, true);
        else if (alpha == alpha0)
            storeBound(dkey, alpha0, true);
    }
    return alpha;
}

Move legalPvMove(Colour c, int index) {
    const Move m = pvTable[0][index];
    listMoves(attackersOf(pos.kingSquare[c], c), c, 0);
    for (int i = 0; i < moveCount[0]; i++)
        if (moveList[0][i] == m) return m;
    return 0;
}
SEARCH_COPY_END
