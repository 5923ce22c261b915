// An independent check of the alpha-beta tree: a slow reference search,
// written step by step from the rules of the principal-variation search
// (node entry, draw tests, score-table probe, null move, internal
// deepening, first move, selection pass, extensions and reductions,
// re-searches, principal variation, stores) and of the depth-0 node, run by
// iterative deepening as the thinking step runs it. It shares with the
// engine only the move generators, the attack queries, make and unmake, the
// evaluation, the exchange evaluation, the quiescence search below a
// depth-0 node and the table access functions; its own killers, history
// counts and principal variation live here. Over positions chosen for
// draws, checks, promotions, pins and passed pawns, at depths 1 to 6, the
// two must agree on every iteration's score, principal variation, node,
// quiescence-node and evaluation counts and score-drop flag, and afterwards
// on the killers, the history counts and the contents of both hash tables.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "movegen/movegen.h"
#include "position/position.h"
#include "search/search.h"
#include "tests/reference.h"

namespace {

// ---- The reference ----

namespace slow {

const int NULL_STEPS[7] = {13, 43, 149, 519, 1809, 6311, 22027};
const int VALUE[8] = {0, 100, 290, 0, 100, 310, 500, 950};
const int VICTIM_KEY[8] = {0, 9900001, 9900002, 0, 9900001, 9900002, 9900003, 9900004};
const int FLOOR = -9900000;
const int KILLER = 9900000;

Move killer[128];
int history[4096];
Move pv[64][64];
int pvLen[64];
uint64_t nodes;
int iteration;
int iterationScore[64];
int scoreDropped;
// Abort emulation: the periodic check every 65536 nodes stops the search
// at its abortAtCheck-th run (0: never), as a waiting input line does.
int aborted;
int abortAtCheck;
int checks;

void clear() {
    memset(killer, 0, sizeof killer);
    memset(history, 0, sizeof history);
    memset(pv, 0, sizeof pv);
    memset(pvLen, 0, sizeof pvLen);
    memset(iterationScore, 0, sizeof iterationScore);
    nodes = 0;
    iteration = 0;
    scoreDropped = 0;
    aborted = 0;
    abortAtCheck = 0;
    checks = 0;
}

int material(Colour side) { return side == WHITE ? pos.materialBalance : -pos.materialBalance; }
Bitboard checkersAfter(Colour side) { return attackersOf(pos.kingSquare[side], side); }

// Squares ahead of a pawn of colour c on s, on its own and the two
// neighbouring files, by file and rank arithmetic.
Bitboard aheadOf(Colour c, Square s) {
    Bitboard b = 0;
    int f = s % 8, r = s / 8;
    for (int rr = 0; rr < 8; rr++) {
        if (c == WHITE ? rr <= r : rr >= r) continue;
        for (int ff = f - 1; ff <= f + 1; ff++)
            if (ff >= 0 && ff < 8) b |= Bitboard(1) << (8 * rr + ff);
    }
    return b;
}

HashKey scoreKey(Colour side, int depth) {
    return pos.boardKey ^ keyTable[1024 + pos.stateFlags] ^ keyTable[2048 + 2 * depth + side];
}

HashKey moveKey(Colour side) { return pos.boardKey ^ keyTable[1024 + 2048 * side + pos.stateFlags]; }

Move legalPv(Colour c, int index) {
    listMoves(attackersOf(pos.kingSquare[c], c), c, 0);
    for (int j = 0; j < moveCount[0]; j++)
        if (moveList[0][j] == pv[0][index]) return pv[0][index];
    return 0;
}

bool isDraw(HashKey key) {
    const int fifty = pos.plyClock >> 10, index = pos.plyClock & 0x3FF;
    if (fifty >= 4) {
        if (fifty >= 100) return true;
        for (int back = 2; back <= fifty; back++)
            if (pos.keyHistory[(index - back) & 0x3FF] == key) return true;
        return false;
    }
    const Bitboard heavy = pos.kindSets[PAWN] | pos.kindSets[ROOK] | pos.kindSets[QUEEN];
    return heavy == 0 && bitCount(pos.colourSets[WHITE]) <= 2 && bitCount(pos.colourSets[BLACK]) <= 2;
}

// The static score as a search asks for it: counted in the statistics.
int evaluation(Colour side) {
    stats.evalCount++;
    return evaluate(side);
}

// The depth-0 node: the quiescence steps on this node, the quiescence
// search below it.
int leaf(Bitboard checkers, Colour side, int ply, int alpha, int beta) {
    const int m = material(side);
    int best = -32000;
    if (!checkers) {
        if (m - 200 >= beta) return beta;
        if (m + 200 > alpha) {
            int s = m + evaluation(side);
            best = s;
            if (s > alpha) {
                if (s >= beta) return beta;
                alpha = s;
            }
        }
    }
    listTacticalMoves(checkers, side, ply);
    Move *row = moveList[ply];
    const int count = moveCount[ply];
    if (checkers && count == 0) return ply - 32000;
    for (int i = 0; i < count; i++) {
        int chosen = i, key = FLOOR;
        for (int j = i; j < count; j++)
            if (VICTIM_KEY[moveCaptured(row[j])] > key) {
                key = VICTIM_KEY[moveCaptured(row[j])];
                chosen = j;
            }
        const Move move = row[chosen];
        row[chosen] = row[i];
        if (!checkers && !movePromotion(move) && VALUE[moveCaptured(move)] < VALUE[movePiece(move)] &&
            staticExchange(move) < 0)
            continue;
        makeMove(side, move);
        stats.quiesceNodes++;
        int score = -quiesce(checkersAfter(side ^ 1), side ^ 1, ply + 1, -beta, -alpha);
        unmakeMove(side, move);
        if (score > best) {
            if (score > alpha) {
                if (score >= beta) return beta;
                alpha = score;
            }
            best = score;
        }
    }
    if (best >= -31999) return best;
    return m + evaluation(side);
}

int node(Bitboard checkers, Colour side, int depth, int ply, int alpha, int beta, int pvNode,
         int nullAllowed) {
    pvLen[ply] = ply;
    if (ply == 63) return material(side) + evaluation(side);
    nodes++;
    if ((nodes & 0xFFFF) == 0 && ++checks == abortAtCheck) aborted = 1;
    if (aborted) return 0;
    const HashKey key = moveKey(side);
    if (ply > 0 && isDraw(key)) return 0;
    if (depth == 0) return leaf(checkers, side, ply, alpha, beta);

    const Colour other = side ^ 1;
    pos.keyHistory[pos.plyClock & 0x3FF] = key;
    const HashKey dkey = scoreKey(side, depth);
    int estimate = material(side), stored;
    bool upper;
    if (probeBound(dkey, stored, upper)) {
        estimate = stored;
        if (!upper && stored >= beta) return beta;
        if (upper) {
            if (stored <= alpha) return alpha;
            nullAllowed = 0;
        }
    }

    if (!pvNode && !checkers && nullAllowed && depth > 1) {
        const Bitboard own = pos.colourSets[side];
        const Bitboard pinned = pinnedAgainst(pos.kingSquare[side], other);
        if (bitCount(own & ~pos.kindSets[PAWN] & ~pinned) > 2) {
            const int margin = estimate - beta;
            int steps = 0;
            if (margin >= 4) {
                steps = 1;
                for (int s : NULL_STEPS)
                    if (s <= margin) steps++;
            }
            const int r = (depth + steps + 10) / 4;
            const int nullDepth = depth - (r < depth ? r : depth);
            const int flags = pos.stateFlags;
            pos.stateFlags &= 0x3C0;
            pos.plyClock += 1025;
            int score = -node(0, other, nullDepth, ply + 1, -beta, -alpha, 0, 0);
            pos.plyClock -= 1025;
            pos.stateFlags = flags;
            if (!aborted && score >= beta) {
                storeBound(dkey, score, false);
                return beta;
            }
        }
    }

    Move first, skip;
    if (ply > 0) {
        first = probeBestMove(key);
        if (depth >= 4 && first == 0) {
            node(checkers, side, depth - 3, ply, alpha, beta, pvNode, 0);
            first = probeBestMove(key);
        }
        skip = first;
    } else {
        first = legalPv(side, 0);
        skip = 0;
    }

    int best = pvNode ? alpha : -32001;
    const int alpha0 = alpha;
    bool isFirst = true, generated = false, firstDone = false;
    int k = -1, count = 0;
    Move *row = moveList[ply];
    for (;;) {
        Move move;
        if (first && !firstDone) {
            firstDone = true;
            move = first;
        } else {
            if (!generated) {
                listMoves(checkers, side, ply);
                generated = true;
                count = moveCount[ply];
                if (count == 0) return checkers ? ply - 32000 : 0;
            }
            if (++k >= count) break;
            int bestKey = FLOOR, chosen = k;
            for (int j = k; j < count; j++) {
                const Move e = row[j];
                bool raised = false;
                if (moveCaptured(e) && VICTIM_KEY[moveCaptured(e)] > bestKey) {
                    bestKey = VICTIM_KEY[moveCaptured(e)];
                    raised = true;
                }
                if (bestKey < KILLER && e == killer[ply]) {
                    bestKey = KILLER;
                    raised = true;
                }
                if (history[e & 0xFFF] > bestKey) {
                    bestKey = history[e & 0xFFF];
                    raised = true;
                }
                if (raised) chosen = j;
            }
            move = row[chosen];
            row[chosen] = row[k];
            if (skip && move == skip) continue;
        }

        makeMove(side, move);
        const Bitboard gives = checkersAfter(other);
        int ext;
        if (gives) {
            ext = 1;
        } else if (depth < 3 || k < 4 || pvNode || moveCaptured(move) || movePromotion(move) ||
                   (movePiece(move) == PAWN &&
                    !(aheadOf(side, moveTo(move)) & pos.kindSets[PAWN] & pos.colourSets[other]))) {
            ext = 0;
        } else {
            ext = -1;
        }
        const int newDepth = depth + ext - 1;
        int score;
        if (isFirst && pvNode) {
            score = -node(gives, other, newDepth, ply + 1, -beta, -alpha, 1, 1);
            if (ply == 0)
                scoreDropped = iteration > 1 && score < iterationScore[iteration - 1] - 40;
        } else {
            score = -node(gives, other, newDepth, ply + 1, -alpha - 1, -alpha, 0, 1);
            if (score > alpha) {
                if (ext == -1) score = -node(gives, other, depth - 1, ply + 1, -alpha - 1, -alpha, 0, 1);
                if (score > alpha && score < beta && pvNode)
                    score = -node(gives, other, newDepth, ply + 1, -beta, -alpha, 1, 1);
            }
        }
        unmakeMove(side, move);

        if (!aborted && score > best) {
            if (score > alpha) {
                storeBestMove(key, move);
                alpha = score;
            }
            if (score >= beta) {
                if (!moveCaptured(move)) {
                    killer[ply] = move;
                    history[move & 0xFFF]++;
                }
                storeBound(dkey, score, false);
                return beta;
            }
            if (pvNode && score >= alpha) {
                pv[ply][ply] = move;
                for (int j = ply + 1; j < pvLen[ply + 1]; j++) pv[ply][j] = pv[ply + 1][j];
                pvLen[ply] = pvLen[ply + 1];
                if (ply == 0 && iteration > 1 && score > iterationScore[iteration - 1] - 20)
                    scoreDropped = 0;
                if (score == 31999 - ply) return score;
            }
            best = score;
        }
        isFirst = false;
    }
    if (!aborted) {
        if (pvNode) {
            if (alpha == alpha0) storeBound(dkey, alpha0, true);
        } else {
            storeBound(dkey, best, true);
        }
    }
    return alpha;
}

} // namespace slow

// ---- The comparison ----

struct Iteration {
    int score = 0;
    std::vector<Move> line;
    uint64_t nodes = 0, quiesceNodes = 0;
    int evals = 0;
    int scoreDropped = 0;
};

struct SearchRun {
    std::vector<Iteration> iterations;
    std::vector<Move> killers;
    std::vector<int> history;
    uint64_t scoreTableSum = 0, moveTableSum = 0;
};

struct Case {
    const char *name;
    const char *fen;
    const char *moves; // played from the FEN as game moves, coordinate notation
    int depth;
};

const Case CASES[] = {
    {"start", START_FEN, "", 6},
    {"knights out and back: repetitions in the tree", START_FEN, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6", 6},
    {"both castlings and many captures", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
     "", 6},
    {"rook ending with en passant", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "", 6},
    {"promotions and checks", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", "", 6},
    {"promotion by capture", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", "", 6},
    {"symmetrical middlegame",
     "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", "", 6},
    {"Black in check at the root", "rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3", "", 6},
    {"bishop takes the last rook: bare minors", "8/6k1/8/3r4/2B5/8/8/4K3 w - - 0 50", "", 6},
    {"near the fifty-move limit", "8/8/3k4/8/8/3K4/3R4/8 w - - 97 80", "", 6},
    {"pinned bishop, passed pawns", "6k1/4rppp/8/1P6/8/4B3/P2N4/4K3 w - - 0 30", "", 6},
    {"pawn race", "8/5pk1/6p1/1P5p/7P/6P1/5PK1/8 w - - 0 40", "", 6},
    {"mate at once", "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "", 6},
};

// Sets the case's position, plays its moves the way the game does (key
// history entry for each position reached), and clears every table the
// search reads.
void setUp(const Case &c) {
    ASSERT_EQ(setPosition(c.fen), 1) << c.fen;
    std::istringstream in(c.moves);
    std::string text;
    while (in >> text) {
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back('\n');
        buffer.push_back(0);
        const Colour side = pos.sideToMove;
        Move m = readMove(buffer.data(), side, 0);
        ASSERT_GT(m, 0) << text;
        makeMove(side, m);
        pos.sideToMove = side ^ 1;
        pos.keyHistory[pos.plyClock & 0x3FF] = positionKey(pos.sideToMove);
    }
    clearTables();
    memset(killers, 0, sizeof killers);
    memset(historyCounts, 0, sizeof historyCounts);
    memset(pvTable, 0, sizeof pvTable);
    memset(pvLength, 0, sizeof pvLength);
    resetSearchStats();
    slow::clear();
    // Limits of days: the periodic check never stops these searches.
    stats.startTime = currentTimeMs();
    stats.softLimit = stats.hardLimit = int64_t(1) << 40;
}

uint64_t tableSum(const std::atomic<uint64_t> *table, size_t mask) {
    uint64_t sum = 0;
    for (size_t i = 0; i <= mask; i++) sum = sum * 0x9E3779B97F4A7C15ull + table[i].load() + i;
    return sum;
}

// Iterations 1 to depthLimit, each from the state the last one left; a mate
// found within the depth or an abort (the stop flag) ends them.
template <typename Search>
SearchRun iterate(int depthLimit, Search run, const Move (*line)[64], const int *length, const Move *killerTable,
                  const int *historyTable, const int *stopFlag) {
    SearchRun result;
    const Colour side = pos.sideToMove;
    const Bitboard checkers = attackersOf(pos.kingSquare[side], side);
    for (int d = 1; d <= depthLimit; d++) {
        Iteration it;
        it.score = run(checkers, side, d, it.scoreDropped);
        it.line.assign(line[0], line[0] + length[0]);
        it.evals = stats.evalCount;
        it.quiesceNodes = stats.quiesceNodes;
        result.iterations.push_back(it);
        if (*stopFlag || d >= 32000 - it.score) break;
    }
    result.killers.assign(killerTable, killerTable + 128);
    result.history.assign(historyTable, historyTable + 4096);
    result.scoreTableSum = tableSum(hashTables.scores, hashTables.scoreMask);
    result.moveTableSum = tableSum(hashTables.moves, hashTables.moveMask);
    return result;
}

// The board fields a search must leave as it found them.
struct Fields {
    Position board;
    Fields() { memcpy(&board, &pos, offsetof(Position, undoStack)); }
    bool unchanged() const { return memcmp(&board, &pos, offsetof(Position, undoStack)) == 0; }
};

// The node count of the reference is its own; the engine's is stats.nodes.
// Both are taken per iteration, cumulative, as the thinking step counts.
SearchRun referenceRun(const Case &c, std::vector<uint64_t> &nodes, int abortAtCheck = 0) {
    setUp(c);
    slow::abortAtCheck = abortAtCheck;
    Fields before;
    SearchRun r = iterate(
        c.depth,
        [&](Bitboard checkers, Colour side, int d, int &dropped) {
            slow::iteration = d;
            slow::scoreDropped = 0;
            int score = slow::node(checkers, side, d, 0, -32000, 32000, 1, 0);
            slow::iterationScore[d] = score;
            dropped = slow::scoreDropped;
            nodes.push_back(slow::nodes);
            return score;
        },
        slow::pv, slow::pvLen, slow::killer, slow::history, &slow::aborted);
    EXPECT_TRUE(before.unchanged()) << "the reference left the position changed";
    return r;
}

// The engine's search stops at its abortAt-th look at the input, as when a
// line that stops it waits there.
SearchRun engineRun(const Case &c, std::vector<uint64_t> &nodes, int abortAtCheck = 0) {
    setUp(c);
    searchControl.pondering = false;
    searchControl.stopAtInputCheck = uint32_t(abortAtCheck);
    resetInputChecks();
    Fields before;
    SearchRun r = iterate(
        c.depth,
        [&](Bitboard checkers, Colour side, int d, int &dropped) {
            stats.iteration = d;
            stats.scoreDropped = 0;
            int score = search(checkers, side, d, 0, -32000, 32000, 1, 0);
            stats.iterationScores[d] = score;
            dropped = stats.scoreDropped;
            nodes.push_back(stats.nodes);
            return score;
        },
        pvTable, pvLength, killers, historyCounts, &stats.searchAborted);
    searchControl.stopAtInputCheck = 0;
    EXPECT_TRUE(before.unchanged()) << "search left the position changed";
    if (!abortAtCheck) {
        EXPECT_EQ(stats.searchAborted, 0);
    }
    return r;
}

std::string lineText(const std::vector<Move> &line) {
    std::ostringstream out;
    for (Move m : line) {
        const char files[] = "abcdefgh";
        out << files[moveFrom(m) % 8] << 1 + moveFrom(m) / 8 << files[moveTo(m) % 8] << 1 + moveTo(m) / 8;
        if (movePromotion(m)) out << PIECE_LETTERS[movePromotion(m)];
        out << ' ';
    }
    return out.str();
}

void expectAgreement(const Case &c, const SearchRun &ref, const std::vector<uint64_t> &referenceNodes,
                     const SearchRun &eng, const std::vector<uint64_t> &engineNodes, bool aborted) {

    ASSERT_EQ(ref.iterations.size(), eng.iterations.size()) << c.name;
    for (size_t i = 0; i < ref.iterations.size(); i++) {
        const Iteration &r = ref.iterations[i], &e = eng.iterations[i];
        SCOPED_TRACE(std::string(c.name) + ", iteration " + std::to_string(i + 1));
        EXPECT_EQ(e.score, r.score);
        const bool last = i + 1 == ref.iterations.size();
        if (!(aborted && last)) {
            ASSERT_FALSE(r.line.empty());
            ASSERT_FALSE(e.line.empty());
            EXPECT_EQ(lineText({e.line[0]}), lineText({r.line[0]})) << "best move";
        }
        EXPECT_EQ(lineText(e.line), lineText(r.line)) << "principal variation";
        EXPECT_EQ(engineNodes[i], referenceNodes[i]) << "nodes";
        EXPECT_EQ(e.quiesceNodes, r.quiesceNodes) << "quiescence nodes";
        EXPECT_EQ(e.evals, r.evals) << "evaluations";
        EXPECT_EQ(e.scoreDropped, r.scoreDropped) << "score-drop flag";
    }
    EXPECT_EQ(eng.killers, ref.killers) << c.name << ": killers";
    EXPECT_EQ(eng.history, ref.history) << c.name << ": history counts";
    EXPECT_EQ(eng.scoreTableSum, ref.scoreTableSum) << c.name << ": score table contents";
    EXPECT_EQ(eng.moveTableSum, ref.moveTableSum) << c.name << ": move table contents";
}

class ReferenceSearch : public ::testing::TestWithParam<Case> {};

TEST_P(ReferenceSearch, AgreesWithTheEngineIterationByIteration) {
    const Case &c = GetParam();
    std::vector<uint64_t> referenceNodes, engineNodes;
    SearchRun ref = referenceRun(c, referenceNodes);
    SearchRun eng = engineRun(c, engineNodes);
    expectAgreement(c, ref, referenceNodes, eng, engineNodes, false);
}

// Stopped by input at a periodic check: every node then returns 0 at entry
// and the nodes on the stack unwind without touching the tables, killers,
// history or principal variation; the root returns its alpha. The stopped
// iteration must agree as the finished ones do, whether or not a root move
// had been scored before the stop.
TEST(ReferenceSearchStopped, AgreesWithTheEngineAfterAnAbort) {
    const struct {
        Case c;
        int check;
    } stops[] = {
        {CASES[2], 1}, {CASES[2], 2}, {CASES[2], 3}, {CASES[2], 4}, {CASES[0], 1}, {CASES[0], 2},
        {CASES[1], 1}, {CASES[4], 1}, {CASES[6], 1}, {CASES[6], 2}, {CASES[7], 1},
    };
    int scoredFirst = 0, unscored = 0;
    for (const auto &stop : stops) {
        Case c = stop.c;
        c.depth = 20;
        SCOPED_TRACE(std::string(c.name) + ", stopped at check " + std::to_string(stop.check));
        std::vector<uint64_t> referenceNodes, engineNodes;
        SearchRun ref = referenceRun(c, referenceNodes, stop.check);
        ASSERT_EQ(slow::aborted, 1) << "the reference search ended before the stop";
        EXPECT_GE(referenceNodes.back(), uint64_t(65536) * stop.check);
        (ref.iterations.back().line.empty() ? unscored : scoredFirst)++;
        SearchRun eng = engineRun(c, engineNodes, stop.check);
        EXPECT_EQ(stats.searchAborted, 1);
        expectAgreement(c, ref, referenceNodes, eng, engineNodes, true);
        if (ref.iterations.back().line.empty()) {
            EXPECT_EQ(ref.iterations.back().score, -32000);
        }
    }
    EXPECT_GT(scoredFirst, 0) << "no stop after a root move was scored";
    EXPECT_GT(unscored, 0) << "no stop before the first root move was scored";
}

INSTANTIATE_TEST_SUITE_P(Positions, ReferenceSearch, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case> &param) {
                             return "case" + std::to_string(param.index);
                         });

// Expectations by hand. Half-move clock 99 with only quiet moves for White:
// every child of the root is a draw by the fifty-move rule, found at node
// entry, so iteration 1 counts the root and its n children, and every later
// iteration the root, the previous best move searched first, and all n
// moves again in their turn (the first one included): (1 + n) + (d - 1)(2 + n).
TEST(ReferenceSearchByHand, FiftyMoveChildrenAreDrawsAndTheBestMoveIsSearchedTwice) {
    const Case c = {"fifty", "8/8/3k4/8/8/3K4/3R4/8 w - - 99 80", "", 4};
    setUp(c);
    const uint64_t n = reference::legalMoves(WHITE).size();
    ASSERT_GT(n, 10u);
    for (int engine = 0; engine < 2; engine++) {
        std::vector<uint64_t> nodes;
        SearchRun r = engine ? engineRun(c, nodes) : referenceRun(c, nodes);
        SCOPED_TRACE(engine ? "engine" : "reference");
        ASSERT_EQ(r.iterations.size(), 4u);
        for (int d = 1; d <= 4; d++) {
            EXPECT_EQ(r.iterations[d - 1].score, 0) << d;
            EXPECT_EQ(nodes[d - 1], (1 + n) + (d - 1) * (2 + n)) << d;
            EXPECT_EQ(r.iterations[d - 1].quiesceNodes, 0u) << d;
            EXPECT_EQ(r.iterations[d - 1].evals, 0) << d;
            EXPECT_EQ(r.iterations[d - 1].line.size(), 1u) << d;
        }
    }
}

// Rxa8 mates at once and, the only capture, is picked first: the root
// counts itself and the mated child (a full-width node, the check being
// extended, whose move list is empty), returns 31999 without searching the
// other 18 moves, and the iterations end after the first, which found a
// mate within its depth. Nothing reaches a depth-0 node or an evaluation.
TEST(ReferenceSearchByHand, MateAtOnceEndsTheRoot) {
    const Case c = {"mate", "n5k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "", 4};
    for (int engine = 0; engine < 2; engine++) {
        std::vector<uint64_t> nodes;
        SearchRun r = engine ? engineRun(c, nodes) : referenceRun(c, nodes);
        SCOPED_TRACE(engine ? "engine" : "reference");
        ASSERT_EQ(r.iterations.size(), 1u);
        EXPECT_EQ(r.iterations[0].score, 31999);
        EXPECT_EQ(lineText(r.iterations[0].line), "a1a8 ");
        EXPECT_EQ(nodes[0], 2u);
        EXPECT_EQ(r.iterations[0].quiesceNodes, 0u);
        EXPECT_EQ(r.iterations[0].evals, 0);
    }
}

} // namespace
